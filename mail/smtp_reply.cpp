// Judging reply lines. The failure text keeps its historical wording because scripts that log
// replies have always seen it so.
#include "mail/smtp_reply.h"

namespace zemra::mail {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string_view ReplyCode(std::string_view line) {
  std::string_view code = line.substr(0, 3);
  const std::size_t nul = code.find('\0');
  return nul == std::string_view::npos ? code : code.substr(0, nul);
}

bool IsContinuationLine(std::string_view line) {
  return line.size() >= 4 && IsDigit(line[0]) && IsDigit(line[1]) && IsDigit(line[2]) && line[3] == '-';
}

std::string NetworkFailureText(int errorNumber) {
  return std::to_string(errorNumber) + " Network error occured";
}

}  // namespace zemra::mail
