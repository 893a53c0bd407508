// The kind of a component's failure, carried as the help context of the error information it
// leaves, so that a caller can act on it (the host's exit status) without reading the text.
#pragma once

namespace zemra::frame {

enum class FailureKind : unsigned long {
  kNone = 0,            // no kind given: an error object that no component of ours set
  kOther = 1,
  kCannotConnect = 2,   // a database or mail server that could not be reached, or refused the login
  kWriteRefused = 3,    // the database refused a write
  kServerRefused = 4,   // the mail server refused the mail
  kNothingFound = 5,    // the call succeeded but found nothing to do: no such project in the source
};

}  // namespace zemra::frame
