// Composition of the message text. ASCII inputs are inserted as they are (the sender name in its
// quotes, escaped); the layouts are kept byte for byte where receiving scripts can rely on them.
// What they cannot carry goes in the standard encodings: header texts that a reader would misread
// or that are too long for a line as encoded words, non-ASCII or overlong body text as
// quoted-printable, and the attached file as base64, so that every reader gets its bytes back.
#include "mail/message.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "frame/file_name.h"
#include "mail/boundary.h"
#include "mail/header_field.h"
#include "mail/mime_text.h"

namespace zemra::mail {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr std::size_t kMaxHeaderLine = 78;

void AddLine(std::string& text, const std::string& line) {
  text += line;
  text += kLineEnd;
}

// Returns whether text must go as an RFC 2231 value rather than as a quoted string: bytes that
// are not printable ASCII, or a quote or backslash, whose escapes some readers keep in the name.
bool NeedsExtendedValue(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') return true;
  }
  return text.find("=?") != std::string::npos;
}

// The subject, address, date and id lines, in the order both layouts share.
void AddSubjectFromTo(std::string& text, const std::string& subject, const std::string& fromName,
                      const std::string& fromAddress, const std::string& recipientAddress,
                      const MessageStamp& stamp) {
  AddLine(text, UnstructuredField("Subject", subject));
  AddLine(text, MailboxField("From", fromName, fromAddress));
  AddLine(text, "To: <" + recipientAddress + ">");
  AddLine(text, "Date: " + stamp.date);
  AddLine(text, "Message-ID: " + stamp.messageId);
}

// Returns whether a text part must go as quoted-printable in the narrow charset rather than as
// 7bit US-ASCII.
bool NeedsQuotedPrintable(const std::string& text) { return !IsAscii(text) || HasOverlongLine(text); }

// Returns the Content-Type and Content-Transfer-Encoding values of a text part holding text.
std::string TextCharset(bool quotedPrintable) {
  return std::string("text/plain; charset=") + (quotedPrintable ? kNarrowCharset : "us-ascii");
}
const char* TextEncoding(bool quotedPrintable) { return quotedPrintable ? "quoted-printable" : "7bit"; }

// Adds the header line value + "; " + the name parameter, the parameter on a folded line of its
// own when the whole would be too long (parameter is "name" or "filename").
void AddNamedLine(std::string& text, const std::string& value, const char* parameter, const std::string& name) {
  const std::string nameValue = std::string(parameter) + (NeedsExtendedValue(name) ? "*=" + ExtendedParameterValue(name)
                                                                                    : "=" + QuotedString(name));
  const bool fits = value.size() + 2 + nameValue.size() <= kMaxHeaderLine;
  AddLine(text, value + (fits ? "; " : ";\r\n ") + nameValue);
}

// Returns body, signature and notice, each preceded by an empty line, every line ended by CR LF.
std::string BodyText(const std::string& mailText, const std::string& signature, const std::string& copyWrite) {
  std::string text;
  AddLine(text, "");
  AddLine(text, mailText);
  AddLine(text, "");
  AddLine(text, signature);
  AddLine(text, "");
  AddLine(text, copyWrite);
  return text;
}

// Returns text as quoted-printable or as it is; a text ending in a line end keeps it either way.
std::string PartText(const std::string& text, bool quotedPrintable) {
  return quotedPrintable ? QuotedPrintable(text) : text;
}

// Returns the file's bytes, or nothing useful when it is not a regular file: reading a device
// or a pipe named by mistake could block the call or never end.
bool ReadRegularFile(const std::string& path, std::string& content) {
  std::error_code error;
  if (path.empty()) return false;
  // The path is UTF-8: taken as such, the file is opened by its wide name on Windows.
  const std::filesystem::path file = std::filesystem::u8path(path);
  if (!std::filesystem::is_regular_file(file, error)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Returns whether the file may be declared text: readers turn the line ends of a text part into
// their own and drop CR bytes, so only text without CR and NUL comes back byte for byte as text.
bool IsPlainTextFile(const std::string& content) {
  return IsTextContent(content) && content.find('\r') == std::string::npos;
}

// Returns the second part (header lines, empty line, content): the file in base64, as text where it
// is text and as octet stream else. Base64 keeps every byte and line end in every reader, where a
// 7bit or quoted-printable part loses or gains the line end at its end in some. An empty or
// unreadable file gives an empty part.
std::string FilePart(const std::string& attachment) {
  const std::string name = AttachmentName(attachment);
  std::string content;
  if (!ReadRegularFile(attachment, content)) content.clear();
  std::string part;
  if (IsPlainTextFile(content)) {
    AddNamedLine(part, "Content-Type: " + TextCharset(!IsAscii(content)), "name", name);
  } else {
    AddNamedLine(part, "Content-Type: application/octet-stream", "name", name);
  }
  AddLine(part, "Content-Transfer-Encoding: base64");
  AddNamedLine(part, "Content-Disposition: attachment", "filename", name);
  AddLine(part, "");
  part += Base64Lines(content);
  // The line end before the next boundary line belongs to that line.
  if (!content.empty()) part.resize(part.size() - 2);
  return part;
}

}  // namespace

std::string AttachmentName(const std::string& attachment) { return frame::FileNameOf(attachment); }

std::string ComposeMessage(const std::string& subject, const std::string& fromName,
                           const std::string& fromAddress, const std::string& recipientAddress,
                           const std::string& mailText, const std::string& signature,
                           const std::string& copyWrite, const std::string& attachment,
                           const MessageStamp& stamp) {
  std::string text;
  if (attachment.empty()) {
    const std::string body = BodyText(mailText, signature, copyWrite);
    // The empty line that ends the header is the first line of the body text.
    const std::string lines = body.substr(2);
    const bool quotedPrintable = NeedsQuotedPrintable(lines);
    AddSubjectFromTo(text, subject, fromName, fromAddress, recipientAddress, stamp);
    if (quotedPrintable) {
      AddLine(text, "MIME-Version: 1.0");
      AddLine(text, "Content-Type: " + TextCharset(true));
      AddLine(text, std::string("Content-Transfer-Encoding: ") + TextEncoding(true));
    }
    AddLine(text, "");
    text += PartText(lines, quotedPrintable);
    return text;
  }

  // The first part: the body text, an empty line, the separator line. Its last line end belongs
  // to the boundary line after it.
  std::string first = BodyText(mailText, signature, copyWrite).substr(2);
  AddLine(first, "");
  AddLine(first, std::string(74, '_'));
  const bool firstQuoted = NeedsQuotedPrintable(first);
  std::string firstPart;
  AddLine(firstPart, "Content-Type: " + TextCharset(firstQuoted));
  AddLine(firstPart, std::string("Content-Transfer-Encoding: ") + TextEncoding(firstQuoted));
  AddLine(firstPart, "");
  firstPart += PartText(first, firstQuoted);
  const std::string filePart = FilePart(attachment);
  const std::string boundary = ChooseBoundary({firstPart, filePart});

  AddLine(text, "X-Mailer: ZEMRA Mailer");
  AddLine(text, "MIME-Version: 1.0");
  AddSubjectFromTo(text, subject, fromName, fromAddress, recipientAddress, stamp);
  AddLine(text, "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"");
  AddLine(text, "");
  AddLine(text, "This is a multi-part message in MIME format.");
  AddLine(text, "--" + boundary);
  text += firstPart;
  AddLine(text, "");
  AddLine(text, "--" + boundary);
  text += filePart;
  AddLine(text, "");
  AddLine(text, "--" + boundary + "--");
  return text;
}

}  // namespace zemra::mail
