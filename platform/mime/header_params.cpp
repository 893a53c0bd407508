// Parameter reading for MIME header values. Browsers send file names as typed inside quotes (a quote
// itself as %22), other clients escape with a backslash; a Windows path arrives with bare backslashes,
// so only a backslash before a quote or a backslash is taken as an escape and any other stays as it is.
#include "platform/mime/header_params.h"

namespace zemra::mime {

namespace {

constexpr std::string_view kBlanks = " \t";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string_view Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return std::string_view();
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Returns the end of the quoted string that opens at text[open] (the index after its closing quote,
// or the text's end when it is not closed); *out, when given, receives its unescaped content.
size_t ReadQuoted(std::string_view text, size_t open, std::string* out) {
  size_t at = open + 1;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"') return at + 1;
    if (c == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) {
      if (out != nullptr) out->push_back(text[at + 1]);
      at += 2;
      continue;
    }
    if (out != nullptr) out->push_back(c);
    ++at;
  }
  return at;
}

// Returns the index of the first ";" at or after `from` that stands outside a quoted string.
size_t NextSemicolon(std::string_view text, size_t from) {
  size_t at = from;
  while (at < text.size()) {
    if (text[at] == ';') return at;
    at = text[at] == '"' ? ReadQuoted(text, at, nullptr) : at + 1;
  }
  return std::string_view::npos;
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view ValueBeforeParams(std::string_view value) {
  return value.substr(0, NextSemicolon(value, 0));
}

std::optional<std::string> FindHeaderParam(std::string_view value, std::string_view name) {
  size_t at = NextSemicolon(value, 0);
  while (at != std::string_view::npos) {
    const size_t start = at + 1;
    const size_t end = NextSemicolon(value, start);
    const std::string_view param = value.substr(start, end == std::string_view::npos ? value.npos : end - start);
    at = end;
    const size_t equals = param.find('=');
    if (equals == std::string_view::npos || !EqualsNoCase(Trim(param.substr(0, equals)), name)) continue;
    const std::string_view raw = param.substr(equals + 1);
    const size_t first = raw.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return std::string();
    if (raw[first] != '"') return std::string(Trim(raw));
    std::string text;
    ReadQuoted(raw, first, &text);
    return text;
  }
  return std::nullopt;
}

}  // namespace zemra::mime
