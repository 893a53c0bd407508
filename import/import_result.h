// The RetVal codes that ImportToORLO hands back, and a one-line meaning of each for people (the host
// command and the sample pages show these). A failing step gives the code of its step; the name
// checks of calendars and resources give codes of their own.
#pragma once

namespace zemra::importing {

enum ImportResultCode : int {
  kImportOk = 0,
  kImportExchangeOpenFailed = 1,
  kImportProductOpenFailed = 2,
  kImportCalendarFailed = 4,
  kImportProjectFailed = 5,
  kImportWorkTimesFailed = 6,
  kImportResourcesFailed = 7,
  kImportTasksFailed = 8,
  kImportTaskLinksFailed = 9,
  kImportAssignmentsFailed = 10,
  kImportExceptionsOrTransactionFailed = 11,  // the calendar exceptions step, or begin/commit
  kImportOtherFailure = 12,                   // anything but a database error (memory, randomness)
  kImportResourceWithoutName = 46,
  kImportResourceNameTaken = 47,
  kImportCalendarWithoutName = 86,
  kImportCalendarNameTaken = 87,
};

// The meaning of an ImportToORLO result code; "unknown result" for a code the import never gives.
const char* ImportResultMeaning(int retVal);

}  // namespace zemra::importing
