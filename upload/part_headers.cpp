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

// Returns the header lines of the block, a line that starts with a blank or tab joined to the one
// before. A line ends at CR LF, and at a lone CR or LF outside a quoted string: inside one it belongs
// to the text (a file name that a client sent with a line break in it stays whole).
std::vector<std::string> HeaderLines(std::string_view headerText) {
  std::vector<std::string> lines;
  std::string line;
  auto endLine = [&] {
    if (line.empty()) return;
    if (!lines.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back().append(line);
    } else {
      lines.push_back(line);
    }
    line.clear();
  };
  bool quoted = false;
  const size_t n = headerText.size();
  for (size_t i = 0; i < n; ++i) {
    const char c = headerText[i];
    if (c == '\r' && i + 1 < n && headerText[i + 1] == '\n') {
      endLine();
      quoted = false;
      ++i;
    } else if ((c == '\r' || c == '\n') && !quoted) {
      endLine();
    } else if (c == '\\' && quoted && i + 1 < n && (headerText[i + 1] == '"' || headerText[i + 1] == '\\')) {
      line.push_back(c);
      line.push_back(headerText[++i]);
    } else {
      if (c == '"') quoted = !quoted;
      line.push_back(c);
    }
  }
  endLine();
  return lines;
}

// Returns the file name with every control character written as %XX, as browsers send them: a name
// that goes into a folder or a page never holds a line break or an escape sequence.
std::string WithControlsEncoded(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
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
        headers.fileNameSent = WithControlsEncoded(*fileName);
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
