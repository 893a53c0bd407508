// The body pipe between the connection's reader and the page.
#include "host/pages/body_channel.h"

#include <algorithm>
#include <cstring>

namespace zemra::host::pages {

// A capacity of 0 becomes 1: the positions are taken modulo the ring's size, and a ring without
// room would make Push wait for ever.
BodyChannel::BodyChannel(size_t capacity) : m_ring(capacity == 0 ? 1 : capacity) {}

bool BodyChannel::Push(const char* data, size_t length) {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (length > 0) {
    if (!(m_closed || m_size < m_ring.size())) {
      ++m_waiting;
      m_changed.wait(lock, [this] { return m_closed || m_size < m_ring.size(); });
      --m_waiting;
    }
    if (m_closed) return false;
    const size_t tail = (m_head + m_size) % m_ring.size();
    // The free room up to the ring's physical end. With 8 bytes, head 6 and size 1, tail is 7 and
    // one byte fits; the next pass starts at 0 with room for 6.
    const size_t room = std::min(m_ring.size() - m_size, m_ring.size() - tail);
    const size_t n = std::min(room, length);
    std::memcpy(m_ring.data() + tail, data, n);
    m_size += n;
    data += n;
    length -= n;
    if (m_waiting > 0) m_changed.notify_all();
  }
  return !m_closed;
}

void BodyChannel::Finish(bool complete) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_finished = true;
  m_complete = complete;
  m_changed.notify_all();
}

long BodyChannel::Pop(unsigned char* out, long want) {
  if (want <= 0) return 0;
  std::unique_lock<std::mutex> lock(m_mutex);
  // Enough for the whole read, or half the ring: one wake-up per large piece, not per small push.
  const size_t enough = std::min(static_cast<size_t>(want), std::max<size_t>(1, m_ring.size() / 2));
  // Waiting for all of a read larger than the ring could never end, hence the half: a ring of 4
  // and a want of 10 wait for 2. The finished flag lets a shorter rest through.
  if (!(m_closed || m_size >= enough || m_finished)) {
    ++m_waiting;
    m_changed.wait(lock, [this, enough] { return m_closed || m_size >= enough || m_finished; });
    --m_waiting;
  }
  if (m_closed) return -1;
  // Reached only with an empty ring, so buffered bytes are delivered before a broken body is
  // reported.
  if (m_size == 0) return m_complete ? 0 : -1;
  size_t taken = 0;
  const size_t wanted = static_cast<size_t>(want);
  while (taken < wanted && m_size > 0) {
    const size_t n = std::min({wanted - taken, m_size, m_ring.size() - m_head});
    std::memcpy(out + taken, m_ring.data() + m_head, n);
    m_head = (m_head + n) % m_ring.size();
    m_size -= n;
    taken += n;
  }
  if (m_waiting > 0) m_changed.notify_all();
  return static_cast<long>(taken);
}

void BodyChannel::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_closed = true;
  m_changed.notify_all();
}

}  // namespace zemra::host::pages
