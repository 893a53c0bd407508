// A plain TCP connection to the page host, for requests sent in pieces, from a chosen loopback
// address, and for answers read as bytes.
#pragma once

#include <string>

class RawConnection {
 public:
  // Connects to 127.0.0.1:`port`, from `from` (a loopback address such as 127.0.0.2) when given.
  explicit RawConnection(int port, const std::string& from = "");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Sends all of `bytes`; false when the connection broke.
  bool Send(const std::string& bytes);
  // Reads until the server closes (at most `seconds`, 60 unless told).
  std::string ReceiveAll(int seconds = 60);
  bool Connected() const { return m_connected; }
  // Returns true while the server has neither answered nor closed the connection.
  bool Unanswered() const;

 private:
  int m_fd;
  bool m_connected = false;
};
