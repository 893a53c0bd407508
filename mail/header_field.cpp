// Folding follows RFC 5322 2.2.3: a line end goes in only before a blank that is already in the
// text, so that unfolding gives the text back. Where no such blank will do, encoded words take over:
// a reader drops the folds between them, so they split the text anywhere between whole characters.
#include "mail/header_field.h"

#include <vector>

#include "mail/mime_text.h"

namespace zemra::mail {

namespace {

constexpr std::size_t kMaxLine = 78;          // RFC 5322 2.1.1, the line length to keep to
constexpr std::size_t kMaxEncodedLine = 76;   // RFC 2047 2, a line that holds an encoded word
constexpr std::size_t kMaxLineLimit = 998;    // RFC 5322 2.1.1, the line length never to pass

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Returns whether text may stand in a header as it is: printable ASCII and blanks only, and no
// "=?" that a reader could take for the start of an encoded word.
bool IsPlainHeaderText(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\t') || byte >= 0x7F) return false;
  }
  return text.find("=?") == std::string_view::npos;
}

// Returns the length of the last line of text.
std::size_t LastLineLength(const std::string& text) {
  const std::size_t end = text.rfind('\n');
  return end == std::string::npos ? text.size() : text.size() - end - 1;
}

// Appends text to the field start, folded before its blanks into lines of at most kMaxLine.
// Returns false when some piece between two usable blanks is too long for a line of its own.
bool AppendFolded(std::string& field, std::string_view text) {
  // A fold goes before a blank that ends a word and has a word after it, so that no line is blank
  // only and no line starts with a fold of its own.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (!IsBlank(text[i]) || IsBlank(text[i - 1])) continue;
    std::size_t next = i;
    while (next < text.size() && IsBlank(text[next])) ++next;
    if (next < text.size()) starts.push_back(i);
  }
  starts.push_back(text.size());
  std::size_t column = field.size();
  for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
    const std::string_view piece = text.substr(starts[k], starts[k + 1] - starts[k]);
    if (k > 0 && column + piece.size() > kMaxLine) {
      field += "\r\n";
      column = 0;
    }
    if (column + piece.size() > kMaxLine) return false;
    field += piece;
    column += piece.size();
  }
  return true;
}

}  // namespace

std::string UnstructuredField(std::string_view name, std::string_view text) {
  std::string field(name);
  field += ':';
  if (IsPlainHeaderText(text)) {
    std::string folded = field;
    if (AppendFolded(folded, text)) return folded;
  }
  field += ' ';
  field += EncodedWords(text, field.size());
  return field;
}

std::string MailboxField(std::string_view name, std::string_view displayName, std::string_view address) {
  std::string field(name);
  field += ": ";
  std::size_t maxLine = kMaxLine;
  if (!displayName.empty()) {
    // A quoted name stays on one line up to the limit of a line: readers do not all drop the blanks
    // between the encoded words of a name, as they do in a subject.
    const std::string quoted = QuotedString(displayName);
    if (IsPlainHeaderText(displayName) && field.size() + quoted.size() <= kMaxLineLimit) {
      field += quoted;
    } else {
      field += EncodedWords(displayName, field.size());
      maxLine = kMaxEncodedLine;
    }
  }
  const std::string mailbox = "<" + std::string(address) + ">";
  if (!displayName.empty()) field += LastLineLength(field) + 1 + mailbox.size() <= maxLine ? " " : "\r\n ";
  field += mailbox;
  return field;
}

}  // namespace zemra::mail
