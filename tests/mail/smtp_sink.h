// A real SMTP server for a test: the sink script under the system's Python, on a free port,
// storing each message it accepts in a folder of the test's own.
#pragma once

#include <sys/types.h>

#include <string>

class SmtpSink {
 public:
  // Starts the server; Ok() tells whether it came up and reported its port in time.
  SmtpSink();
  // Closes the server's stdin (it ends then) and reaps it; kills it if it lingers.
  ~SmtpSink();
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  bool Ok() const { return m_port > 0; }
  int Port() const { return m_port; }
  // Returns the folder that received messages go to (the test may put its own files there too).
  const std::string& Folder() const { return m_folder; }
  // Returns the data of the n-th accepted message (1-based) exactly as received, or nothing.
  std::string Message(int n) const;
  // Returns the n-th message's envelope: sender, then the recipients, one a line.
  std::string Envelope(int n) const;
  // Returns how many messages the server has stored.
  int MessageCount() const;

 private:
  pid_t m_pid = -1;
  int m_stdin = -1;
  int m_port = 0;
  std::string m_folder;
};
