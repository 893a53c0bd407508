// Reading one part's header block: the field name, the sent file name, the content type, the transfer
// encoding and the charset, from the header lines and their parameters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zemra::upload {

// The texts the header lines gave; each is empty when no line gave it.
struct PartHeaders {
  std::string name;
  std::string fileNameSent;  // with any client folders; control characters as %XX
  std::string contentType;   // after the colon up to the parameters, a leading blank included
  std::string encoding;
  std::string charSet;
  bool holdsFileName = false;  // Content-Disposition has a filename parameter: the part counts as a file upload
};

// Returns what the header lines give; a later line overwrites what an earlier one gave.
PartHeaders ReadPartHeaders(std::string_view headerText);

// Returns the last backslash-separated piece of a sent file name, or none when it has no piece.
std::optional<std::string> LastBackslashPiece(std::string_view sent);

// Returns the first and second "/"-separated pieces of a content-type text, each none when missing.
void SplitContentType(std::string_view text, std::optional<std::string>* type,
                      std::optional<std::string>* subType);

}  // namespace zemra::upload
