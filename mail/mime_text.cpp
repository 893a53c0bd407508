// The encodings of mail text. Each keeps the bytes it is given: a reader that decodes the result
// gets back exactly the text that went in (line ends aside, which a text part carries as CR LF).
#include "mail/mime_text.h"

#include <algorithm>

namespace zemra::mail {

namespace {

// Turns bytes into the ASCII forms that a mail can carry, and tells whether a text needs them.
// Utf8SequenceLength decides both what counts as valid text and where an encoded word may be cut.
// The append helpers add to a string that the calling function owns, and no state is kept between
// calls. Malformed UTF-8 is encoded byte by byte rather than refused.
constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns the length of the UTF-8 sequence that starts at text[at] when it is valid, else 0.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  // 0xC0 and 0xC1 are left out: they could only start a two-byte form of an ASCII character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // A smaller second byte would spell a character below U+0800, which has a shorter form; 0xF0
    // is limited likewise for those below U+10000.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // Has to come before the reads below, which would pass the end of a text cut off inside a
  // sequence.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  }
  return length;
}

void AppendBase64(std::string& out, std::string_view bytes) {
  std::size_t i = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned value = (byte(i) << 16) | (byte(i + 1) << 8) | byte(i + 2);
    out += kBase64[value >> 18];
    out += kBase64[(value >> 12) & 63];
    out += kBase64[(value >> 6) & 63];
    out += kBase64[value & 63];
  }
  // One byte left gives two characters and "==", so "x" becomes "eA=="; two bytes left give three
  // characters and "=".
  if (i + 1 == bytes.size()) {
    const unsigned value = byte(i) << 16;
    out += kBase64[value >> 18];
    out += kBase64[(value >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const unsigned value = (byte(i) << 16) | (byte(i + 1) << 8);
    out += kBase64[value >> 18];
    out += kBase64[(value >> 12) & 63];
    out += kBase64[(value >> 6) & 63];
    out += '=';
  }
}

void AppendHexEscape(std::string& out, char prefix, unsigned char byte) {
  out += prefix;
  out += kHex[byte >> 4];
  out += kHex[byte & 15];
}

// Appends one line (without its line end) in quoted-printable, with soft breaks.
void AppendQuotedPrintableLine(std::string& out, std::string_view line) {
  constexpr std::size_t kMaxLine = 76;  // counting the "=" of a soft break
  std::size_t column = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    const bool last = i + 1 == line.size();
    // A "." at the start of a line is escaped, since SMTP gives a leading dot a meaning. A blank
    // or tab at the end is escaped because it may be stripped on the way. The column is a
    // parameter because a soft break changes the answer for ".".
    const auto literalAt = [&](std::size_t at) {
      return (byte >= 33 && byte <= 126 && byte != '=' && !(byte == '.' && at == 0)) ||
             ((byte == ' ' || byte == '\t') && !last);
    };
    std::size_t width = literalAt(column) ? 1 : 3;
    // Room is kept for the "=" of a soft break unless this is the line's last piece.
    if (column + width > kMaxLine - (last ? 0 : 1)) {
      out += "=\r\n";
      column = 0;
      width = literalAt(column) ? 1 : 3;
    }
    if (width == 1) {
      out += static_cast<char>(byte);
    } else {
      AppendHexEscape(out, '=', byte);
    }
    column += width;
  }
}

}  // namespace

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsTextContent(std::string_view bytes) {
  return bytes.find('\0') == std::string_view::npos && IsValidUtf8(bytes);
}

bool HasOverlongLine(std::string_view text) {
  std::size_t length = 0;
  for (const char c : text) {
    // The line end itself is not counted: a line of 998 bytes passes and one of 999 does not.
    if (c == '\r' || c == '\n') {
      length = 0;
    } else if (++length > 998) {
      return true;
    }
  }
  return false;
}

std::string QuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8 + 8);
  std::size_t start = 0;
  // Runs one step past the last byte so that a final line without a line end is written too.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\r' && text[i] != '\n') continue;
    AppendQuotedPrintableLine(out, text.substr(start, i - start));
    if (i == text.size()) break;
    out += "\r\n";
    // CR LF counts as one line end; a lone CR or LF also becomes CR LF, so "a\nb" gives two lines.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return out;
}

std::string Base64Text(std::string_view bytes) {
  std::string out;
  AppendBase64(out, bytes);
  return out;
}

std::string Base64Lines(std::string_view bytes) {
  // A multiple of three, so padding can appear only at the very end.
  constexpr std::size_t kBytesPerLine = 57;  // 76 characters
  std::string out;
  out.reserve(bytes.size() / 57 * 78 + 80);
  for (std::size_t i = 0; i < bytes.size(); i += kBytesPerLine) {
    AppendBase64(out, bytes.substr(i, kBytesPerLine));
    out += "\r\n";
  }
  return out;
}

std::string EncodedWords(std::string_view text, std::size_t firstColumn) {
  // "=?UTF-8?B?" + 60 characters of base64 (45 bytes) + "?=" is 72 characters, within the 75 of
  // a word; a word that starts further right than a continuation line's blank carries less.
  constexpr std::size_t kMaxLine = 76, kWordFrame = 12, kMaxBytesPerWord = 45;
  const auto bytesPerWord = [&](std::size_t column) {
    const std::size_t room = kMaxLine > column + kWordFrame + 16 ? kMaxLine - column - kWordFrame : 16;
    return std::min(kMaxBytesPerWord, room / 4 * 3);
  };
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t wordBytes = bytesPerWord(out.empty() ? firstColumn : 1);
    std::size_t end = start;
    while (end < text.size()) {
      std::size_t length = Utf8SequenceLength(text, end);
      if (length == 0) length = 1;  // a stray byte still goes, on its own
      if (end + length - start > wordBytes) break;
      end += length;
    }
    if (!out.empty()) out += "\r\n ";
    out += "=?";
    out += kNarrowCharset;
    out += "?B?";
    AppendBase64(out, text.substr(start, end - start));
    out += "?=";
    start = end;
  }
  return out;
}

std::string QuotedString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // The backslash is escaped as well; otherwise one at the end of the text would escape the
    // closing quote.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string ExtendedParameterValue(std::string_view text) {
  std::string out = kNarrowCharset;
  // The language between the two quotes is left empty.
  out += "''";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // "%", "'" and "*" are not in the list because they have a meaning in this form, so they are
    // escaped like blanks and non-ASCII bytes.
    const bool attributeChar = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                               (byte >= '0' && byte <= '9') || c == '!' || c == '#' || c == '$' || c == '&' ||
                               c == '+' || c == '-' || c == '.' || c == '^' || c == '_' || c == '`' ||
                               c == '|' || c == '~';
    if (attributeChar) {
      out += c;
    } else {
      AppendHexEscape(out, '%', byte);
    }
  }
  return out;
}

}  // namespace zemra::mail
