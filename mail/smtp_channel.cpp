// Line-level talk with the SMTP server. Bytes come from the connection's buffer, so a reply
// costs one receive call however many lines it has.
#include "mail/smtp_channel.h"

#include "mail/smtp_reply.h"

bool SendLine(TcpConnection& connection, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line += "\r\n";
  return connection.SendAll(line) == line.size();
}

std::string ReceiveLine(TcpConnection& connection) {
  std::string line;
  bool previousWasCr = false;
  for (;;) {
    char byte;
    if (connection.ReceiveByte(byte) != 1) return NetworkFailureText(connection.LastError());
    line += byte;
    if (previousWasCr || byte == '\n') return line;
    previousWasCr = byte == '\r';
  }
}

std::string ReceiveReply(TcpConnection& connection) {
  std::string line = ReceiveLine(connection);
  while (IsContinuationLine(line)) line = ReceiveLine(connection);
  return line;
}
