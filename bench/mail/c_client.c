/* The benchmark's reference client. Single-line replies only: the sink never sends others. */
#include "bench/mail/c_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

/* Delivers one message over a loopback TCP connection as a fixed SMTP dialogue, waiting for the
   expected reply code before each next step. The struct holds the socket and the received bytes
   not yet consumed, from next up to end, so one instance must serve the whole connection. The
   first failed send or unexpected reply ends the dialogue, and the socket is closed on either
   outcome. */
struct Reader {
  int socket;
  char buffer[4096];
  size_t next, end;
};

/* Reads one reply line and returns its first three characters compared with code. */
static int ReplyIs(struct Reader* reader, const char* code) {
  char line[512];
  size_t length = 0;
  for (;;) {
    /* The socket is read only when the buffer is used up; bytes left after a newline serve the
       next reply. */
    if (reader->next == reader->end) {
      ssize_t count = recv(reader->socket, reader->buffer, sizeof reader->buffer, 0);
      if (count <= 0) return 0;
      reader->next = 0;
      reader->end = (size_t)count;
    }
    char byte = reader->buffer[reader->next++];
    /* An overlong line is still read up to its newline, but only the first 511 bytes are kept. */
    if (length < sizeof line - 1) line[length++] = byte;
    if (byte == '\n') break;
  }
  /* The length test keeps memcmp off unset bytes: a bare CR LF has length 2 and counts as a
     mismatch. */
  return length >= 3 && memcmp(line, code, 3) == 0;
}

/* send may take only part of the data: if 5 of 12 bytes go out, the loop continues with the other
   7. MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE. */
static int SendAll(int socket, const char* data, size_t length) {
  while (length > 0) {
    ssize_t count = send(socket, data, length, MSG_NOSIGNAL);
    if (count <= 0) return 0;
    data += count;
    length -= (size_t)count;
  }
  return 1;
}

static int Command(struct Reader* reader, const char* line, const char* code) {
  return SendAll(reader->socket, line, strlen(line)) && ReplyIs(reader, code);
}

int CClientSend(int port, const char* helo, const char* from, const char* to, const char* data,
                size_t dataLength) {
  struct Reader reader;
  char line[600];
  int ok = 0;
  reader.next = reader.end = 0;
  reader.socket = socket(AF_INET, SOCK_STREAM, 0);
  if (reader.socket < 0) return 0;
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int on = 1;
  /* Without this, the short closing line could be held back until the data sent before it is
     acknowledged. */
  setsockopt(reader.socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (connect(reader.socket, (struct sockaddr*)&address, sizeof address) == 0 && ReplyIs(&reader, "220")) {
    snprintf(line, sizeof line, "HELO %s\r\n", helo);
    if (Command(&reader, line, "250") && Command(&reader, "RSET\r\n", "250")) {
      snprintf(line, sizeof line, "MAIL FROM: <%s>\r\n", from);
      if (Command(&reader, line, "250")) {
        snprintf(line, sizeof line, "RCPT TO: <%s>\r\n", to);
        /* The data goes through SendAll because no reply follows it; the 250 comes only after the
           closing line. */
        if (Command(&reader, line, "250") && Command(&reader, "DATA\r\n", "354") &&
            SendAll(reader.socket, data, dataLength) &&
            Command(&reader, ".\r\n", "250")) {
          /* Set before QUIT, so the answer to QUIT cannot change the result. */
          ok = 1;
          Command(&reader, "QUIT\r\n", "250");  /* the sink answers QUIT with 250 */
        }
      }
    }
  }
  shutdown(reader.socket, SHUT_WR);
  close(reader.socket);
  return ok;
}
