// Composition of the message text. Inputs are inserted as they are, with no folding (the sender
// name escaped inside its quotes); the layouts are fixed byte for byte because receiving scripts
// rely on them.
#include "mail/message.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr char kBoundaryLine[] = "--------------205DB6B97F174EA629E0DB6D";
constexpr char kBoundaryParameter[] = "------------205DB6B97F174EA629E0DB6D";
constexpr char kPartHeaders[] = "Content-Type: text/plain; charset=us-ascii";

void AddLine(std::string& text, const std::string& line) {
  text += line;
  text += kLineEnd;
}

// Returns text with each double quote and backslash escaped, as it must be between the quotes of
// a quoted-string: an unescaped quote would end the display name and let the rest of it add
// mailboxes to the From header.
std::string QuotedStringContent(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The three address and subject lines, in the order both layouts share.
void AddSubjectFromTo(std::string& text, const std::string& subject, const std::string& fromName,
                      const std::string& fromAddress, const std::string& recipientAddress) {
  AddLine(text, "Subject:" + subject);
  AddLine(text, "From: \"" + QuotedStringContent(fromName) + "\"<" + fromAddress + ">");
  AddLine(text, "To: " + recipientAddress);
}

// Body, signature and notice, each preceded by an empty line.
void AddBody(std::string& text, const std::string& mailText, const std::string& signature,
             const std::string& copyWrite) {
  AddLine(text, "");
  AddLine(text, mailText);
  AddLine(text, "");
  AddLine(text, signature);
  AddLine(text, "");
  AddLine(text, copyWrite);
}

// Returns the file's bytes, or nothing useful when it is not a regular file: reading a device
// or a pipe named by mistake could block the call or never end.
bool ReadRegularFile(const std::string& path, std::string& content) {
  std::error_code error;
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string AttachmentName(const std::string& attachment) {
  const std::size_t separator = attachment.find_last_of("/\\");
  return separator == std::string::npos ? attachment : attachment.substr(separator + 1);
}

std::string AttachmentText(const std::string& path) {
  std::string content;
  if (!ReadRegularFile(path, content)) return std::string();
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

std::string ComposeMessage(const std::string& subject, const std::string& fromName,
                           const std::string& fromAddress, const std::string& recipientAddress,
                           const std::string& mailText, const std::string& signature,
                           const std::string& copyWrite, const std::string& attachment) {
  std::string text;
  if (attachment.empty()) {
    AddSubjectFromTo(text, subject, fromName, fromAddress, recipientAddress);
    AddBody(text, mailText, signature, copyWrite);
    return text;
  }
  const std::string name = AttachmentName(attachment);
  AddLine(text, "X-Mailer: ZEMRA Mailer");
  AddLine(text, "MIME-Version: 1.0");
  AddSubjectFromTo(text, subject, fromName, fromAddress, recipientAddress);
  AddLine(text, std::string("Content-Type: multipart/mixed; boundary=\"") + kBoundaryParameter + "\"");
  AddLine(text, "Status: RO");
  AddLine(text, "");
  AddLine(text, "This is a multi-part message in MIME format.");
  AddLine(text, kBoundaryLine);
  AddLine(text, kPartHeaders);
  AddLine(text, "Content-Transfer-Encoding: 7bit");
  AddBody(text, mailText, signature, copyWrite);
  AddLine(text, "");
  AddLine(text, std::string(74, '_'));
  AddLine(text, "");
  AddLine(text, kBoundaryLine);
  AddLine(text, std::string(kPartHeaders) + "; name=" + name);
  AddLine(text, "Content-Transfer-Encoding: 7bit");
  AddLine(text, "Content-Disposition: inline; filename=" + name);
  AddLine(text, "");
  AddLine(text, AttachmentText(attachment));
  AddLine(text, std::string(kBoundaryLine) + "--");
  return text;
}
