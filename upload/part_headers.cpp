// Reading one part's header block. Header names and parameter names match without regard to case, and
// the field and file names come from Content-Disposition's parameters, so a quoted name keeps its
// semicolons. What pages read stays as it was: the content type keeps the blank after the colon.
#include "upload/part_headers.h"

#include <vector>

#include "platform/mime/header_params.h"

namespace zemra::upload {

using zemra::mime::EqualsNoCase;
using zemra::mime::FindHeaderParam;
using zemra::mime::ValueBeforeParams;

namespace {

// Returns the non-empty pieces of `text` between any of `separators`.
std::vector<std::string_view> Pieces(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> pieces;
  size_t at = 0;
  while (at < text.size()) {
    const size_t stop = text.find_first_of(separators, at);
    const size_t end = stop == std::string_view::npos ? text.size() : stop;
    if (end > at) pieces.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return pieces;
}

// Returns the header lines of the block, a line that starts with a blank or tab joined to the one before.
std::vector<std::string> HeaderLines(std::string_view headerText) {
  std::vector<std::string> lines;
  for (std::string_view line : Pieces(headerText, "\r\n")) {
    if (!lines.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back().append(line);
    } else {
      lines.emplace_back(line);
    }
  }
  return lines;
}

}  // namespace

PartHeaders ReadPartHeaders(std::string_view headerText) {
  PartHeaders headers;
  for (const std::string& line : HeaderLines(headerText)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view field = std::string_view(line).substr(0, colon);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
    const std::string_view value = std::string_view(line).substr(colon + 1);
    if (EqualsNoCase(field, "Content-Disposition")) {
      if (std::optional<std::string> name = FindHeaderParam(value, "name")) headers.name = std::move(*name);
      if (std::optional<std::string> fileName = FindHeaderParam(value, "filename")) {
        headers.holdsFileName = true;
        headers.fileNameSent = std::move(*fileName);
      }
    } else if (EqualsNoCase(field, "Content-Type")) {
      headers.contentType = std::string(ValueBeforeParams(value));
      if (std::optional<std::string> charSet = FindHeaderParam(value, "charset")) headers.charSet = std::move(*charSet);
    } else if (EqualsNoCase(field, "Content-Transfer-Encoding")) {
      headers.encoding = std::string(ValueBeforeParams(value));
    } else if (EqualsNoCase(field, "Charset")) {
      headers.charSet = std::string(value);
    }
  }
  return headers;
}

std::optional<std::string> LastBackslashPiece(std::string_view sent) {
  std::vector<std::string_view> pieces = Pieces(sent, "\\");
  if (pieces.empty()) return std::nullopt;
  return std::string(pieces.back());
}

void SplitContentType(std::string_view text, std::optional<std::string>* type,
                      std::optional<std::string>* subType) {
  std::vector<std::string_view> pieces = Pieces(text, "/");
  type->reset();
  subType->reset();
  if (!pieces.empty()) *type = std::string(pieces[0]);
  if (pieces.size() > 1) *subType = std::string(pieces[1]);
}

}  // namespace zemra::upload
