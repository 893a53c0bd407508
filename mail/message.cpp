// Composition of the message text. ASCII inputs are inserted as they are, with no folding (the
// sender name escaped inside its quotes); the layouts are fixed byte for byte because receiving
// scripts rely on them. What ASCII lines cannot carry goes in the standard encodings: non-ASCII
// header texts as encoded words, non-ASCII or overlong text as quoted-printable, files that are no
// text as base64.
#include "mail/message.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "mail/mime_text.h"

namespace zemra::mail {

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kBoundaryLine[] = "--------------205DB6B97F174EA629E0DB6D";
constexpr char kBoundaryParameter[] = "------------205DB6B97F174EA629E0DB6D";

void AddLine(std::string& text, const std::string& line) {
  text += line;
  text += kLineEnd;
}

// Returns whether text must be encoded to go in a header: bytes above 0x7F, or control characters
// that a header line cannot hold as they are.
bool NeedsEncoding(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || (byte < 0x20 && c != '\t') || byte == 0x7F) return true;
  }
  return false;
}

// The address, subject, date and id lines, in the order both layouts share. A quote in the sender
// name is escaped, so it cannot end the display name and add mailboxes to the From header.
void AddSubjectFromTo(std::string& text, const std::string& subject, const std::string& fromName,
                      const std::string& fromAddress, const std::string& recipientAddress,
                      const MessageStamp& stamp) {
  AddLine(text, NeedsEncoding(subject) ? "Subject: " + EncodedWords(subject) : "Subject:" + subject);
  if (NeedsEncoding(fromName)) {
    AddLine(text, "From: " + EncodedWords(fromName) + " <" + fromAddress + ">");
  } else {
    AddLine(text, "From: " + QuotedString(fromName) + "<" + fromAddress + ">");
  }
  AddLine(text, "To: " + recipientAddress);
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

// Returns "; name=" and the name as a quoted string, or as an RFC 2231 value where it is not plain
// ASCII (parameter is "name" or "filename").
std::string NameParameter(const char* parameter, const std::string& name) {
  if (NeedsEncoding(name)) return std::string("; ") + parameter + "*=" + ExtendedParameterValue(name);
  return std::string("; ") + parameter + "=" + QuotedString(name);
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

}  // namespace

std::string AttachmentName(const std::string& attachment) {
  const std::size_t separator = attachment.find_last_of("/\\");
  return separator == std::string::npos ? attachment : attachment.substr(separator + 1);
}

namespace {

// Returns content as lines each ended by CR LF, and one more CR LF.
std::string TextLines(const std::string& content) {
  std::string text;
  text.reserve(content.size() + content.size() / 16 + 4);
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    const std::size_t next = (end == std::string::npos) ? content.size() : end + 1;
    if (end == std::string::npos) end = content.size();
    else if (end > start && content[end - 1] == '\r') --end;
    text.append(content, start, end - start);
    text += kLineEnd;
    start = next;
  }
  // The read that meets the end of the file yields one more, empty line.
  text += kLineEnd;
  return text;
}

}  // namespace

std::string AttachmentText(const std::string& path) {
  std::string content;
  if (!ReadRegularFile(path, content)) return std::string();
  return TextLines(content);
}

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
  const std::string name = AttachmentName(attachment);
  AddLine(text, "X-Mailer: ZEMRA Mailer");
  AddLine(text, "MIME-Version: 1.0");
  AddSubjectFromTo(text, subject, fromName, fromAddress, recipientAddress, stamp);
  AddLine(text, std::string("Content-Type: multipart/mixed; boundary=\"") + kBoundaryParameter + "\"");
  AddLine(text, "");
  AddLine(text, "This is a multi-part message in MIME format.");
  AddLine(text, kBoundaryLine);
  std::string first = BodyText(mailText, signature, copyWrite).substr(2);
  AddLine(first, "");
  AddLine(first, std::string(74, '_'));
  AddLine(first, "");
  const bool firstQuoted = NeedsQuotedPrintable(first);
  AddLine(text, "Content-Type: " + TextCharset(firstQuoted));
  AddLine(text, std::string("Content-Transfer-Encoding: ") + TextEncoding(firstQuoted));
  AddLine(text, "");
  text += PartText(first, firstQuoted);
  AddLine(text, kBoundaryLine);

  std::string content;
  const bool readable = ReadRegularFile(attachment, content);
  if (!readable || IsTextContent(content)) {
    // A text file keeps its lines; a file that cannot be read gives an empty text part.
    const std::string lines = readable ? TextLines(content) : std::string();
    const bool quoted = NeedsQuotedPrintable(lines);
    AddLine(text, "Content-Type: " + TextCharset(quoted) + NameParameter("name", name));
    AddLine(text, std::string("Content-Transfer-Encoding: ") + TextEncoding(quoted));
    AddLine(text, "Content-Disposition: inline" + NameParameter("filename", name));
    AddLine(text, "");
    AddLine(text, PartText(lines, quoted));
  } else {
    // Anything else goes byte for byte: line ends and NUL bytes are data here.
    AddLine(text, "Content-Type: application/octet-stream" + NameParameter("name", name));
    AddLine(text, "Content-Transfer-Encoding: base64");
    AddLine(text, "Content-Disposition: inline" + NameParameter("filename", name));
    AddLine(text, "");
    text += Base64Lines(content);
  }
  AddLine(text, std::string(kBoundaryLine) + "--");
  return text;
}

}  // namespace zemra::mail
