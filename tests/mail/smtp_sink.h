// A real SMTP server for a test: a server script under the system's Python (the aiosmtpd sink, or
// the starter of a throwaway Postfix or qpsmtpd), on a free port, keeping what it accepts in a
// folder of the test's own.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class SmtpSink {
 public:
  // Starts the aiosmtpd sink; Ok() tells whether it came up and reported its port in time.
  SmtpSink();
  // Starts script with args and then the folder as its arguments; the script prints the port on
  // its first line (a line that starts with 0 says why it could not start) and ends when its stdin
  // closes.
  SmtpSink(const std::string& script, const std::vector<std::string>& args);
  // Closes the server's stdin (it ends then) and reaps it; kills it if it lingers.
  ~SmtpSink();
  SmtpSink(const SmtpSink&) = delete;
  SmtpSink& operator=(const SmtpSink&) = delete;

  bool Ok() const { return m_port > 0; }
  // Returns the first line the server printed (the port, or why it did not start).
  const std::string& StartLine() const { return m_startLine; }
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
  std::string m_startLine;
};
