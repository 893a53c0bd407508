// A bounded pipe for one request body: the connection's reader thread pushes the bytes as they come
// off the socket, the page pulls them through BinaryRead. The bound keeps a large upload from being
// held in memory: the socket is read only as fast as the page takes the bytes.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace zemra::host::pages {

class BodyChannel {
 public:
  // Holds at most `capacity` bytes that the page has not taken yet.
  explicit BodyChannel(size_t capacity);

  // Producer: appends the bytes, waiting while the channel is full. Returns false (and drops the
  // rest) once the consumer has closed the channel, which tells the reader to stop reading.
  bool Push(const char* data, size_t length);
  // Producer: no more bytes will come; `complete` is false when the body broke off early.
  void Finish(bool complete);

  // Consumer: copies up to `want` bytes into `out`, waiting until `want` bytes are there (or half the
  // channel, or the body's end). Returns the count, 0 at the end of a complete body, -1 when the body
  // broke off or the channel was closed.
  long Pop(unsigned char* out, long want);
  // Consumer: takes no more bytes; a waiting or later Push returns false.
  void Close();

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_waiting = 0;  // threads waiting on m_changed: nobody to wake, no wake-up to pay for
  std::vector<char> m_ring;
  size_t m_head = 0;  // first unread byte
  size_t m_size = 0;  // unread bytes
  bool m_finished = false;
  bool m_complete = false;
  bool m_closed = false;
};

}  // namespace zemra::host::pages
