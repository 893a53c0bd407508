// How texts that are not plain ASCII lines are carried in a mail: checks that decide whether a
// text needs it, and the encodings the standards give (quoted-printable, base64, encoded words,
// quoted strings and RFC 2231 parameter values).
#pragma once

#include <string>
#include <string_view>

namespace zemra::mail {

// The charset of narrow text, as declared in a mail.
constexpr char kNarrowCharset[] = "UTF-8";

// Returns true when every byte of text is below 0x80.
bool IsAscii(std::string_view text);

// Returns true when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Returns true when text may go as a text part: no NUL, and valid in the narrow charset.
bool IsTextContent(std::string_view bytes);

// Returns true when a line of text (between CR, LF or CR LF line ends) is longer than 998 bytes,
// the most that a line of a mail may hold.
bool HasOverlongLine(std::string_view text);

// Returns text in quoted-printable (RFC 2045 6.7): each line end (CR LF, lone CR or lone LF) a CR
// LF, lines broken softly before 76 characters, "=", control bytes, bytes above 0x7E and a blank
// before a line end encoded; a "." that would start a line is encoded too, so that no line of the
// result depends on the data transparency.
std::string QuotedPrintable(std::string_view text);

// Returns bytes in base64, on one line with no line end.
std::string Base64Text(std::string_view bytes);

// Returns bytes in base64, in lines of 76 characters each ended by CR LF.
std::string Base64Lines(std::string_view bytes);

// Returns text as RFC 2047 "B" encoded words in the narrow charset, each at most 75 characters,
// split only between whole characters and joined by a line end and a blank (a folded header), so
// that no line is longer than 76 when the first word starts at firstColumn (at most 60).
std::string EncodedWords(std::string_view text, std::size_t firstColumn = 0);

// Returns text as an RFC 2045 quoted-string: in double quotes, with each double quote and backslash
// escaped by a backslash.
std::string QuotedString(std::string_view text);

// Returns text as an RFC 2231 extended parameter value: the charset, two apostrophes, and every
// byte that is not an attribute character percent-encoded.
std::string ExtendedParameterValue(std::string_view text);

}  // namespace zemra::mail
