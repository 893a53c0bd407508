// Line-end repair and transparency in one pass. Repairing first matters: a lone LF before "."
// would otherwise let a server that splits on LF see that line as the end of the data.
#include "mail/data_text.h"

namespace zemra::mail {

std::string ToDataText(std::string_view message) {
  std::string out;
  out.reserve(message.size() + message.size() / 32 + 8);
  bool lineStart = true;
  for (std::size_t i = 0; i < message.size(); ++i) {
    const char byte = message[i];
    if (lineStart && byte == '.') out += '.';
    if (byte == '\r') {
      out += "\r\n";
      if (i + 1 < message.size() && message[i + 1] == '\n') ++i;
      lineStart = true;
    } else if (byte == '\n') {
      out += "\r\n";
      lineStart = true;
    } else {
      out += byte;
      lineStart = false;
    }
  }
  return out;
}

}  // namespace zemra::mail
