// Reading one part's header block. The rules are deliberately literal (case-sensitive names, a quoted
// value ends one character before its piece does) because pages rely on exactly these answers.
#include "upload/part_headers.h"

#include <vector>

namespace {

constexpr std::string_view kSeparators = ";\r\t\n";

// Returns the text after the first double quote that follows `from`, less the piece's last character.
std::string QuotedAfter(std::string_view piece, size_t from) {
  const size_t quote = piece.find('"', from);
  if (quote == std::string_view::npos || quote + 1 >= piece.size()) return std::string();
  return std::string(piece.substr(quote + 1, piece.size() - 1 - (quote + 1)));
}

// Fills *area with what follows the first colon after `key`, when the piece holds `key` and a colon.
void TakeAfterColon(std::string_view piece, std::string_view key, std::string* area) {
  const size_t at = piece.find(key);
  if (at == std::string_view::npos) return;
  const size_t colon = piece.find(':', at);
  if (colon == std::string_view::npos) return;
  *area = std::string(piece.substr(colon + 1));
}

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

}  // namespace

PartHeaders ReadPartHeaders(std::string_view headerText) {
  PartHeaders headers;
  for (std::string_view piece : Pieces(headerText, kSeparators)) {
    const size_t fileNameAt = piece.find("filename");
    if (fileNameAt != std::string_view::npos) {
      headers.holdsFileName = true;
      headers.fileNameSent = QuotedAfter(piece, fileNameAt);
    } else {
      const size_t nameAt = piece.find("name");
      if (nameAt != std::string_view::npos) headers.name = QuotedAfter(piece, nameAt);
    }
    TakeAfterColon(piece, "Content-Type", &headers.contentType);
    TakeAfterColon(piece, "Content-Transfer-Encoding", &headers.encoding);
    TakeAfterColon(piece, "Charset", &headers.charSet);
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
