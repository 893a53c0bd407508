// One mutex and one condition: a slot given back wakes every waiter, and each looks whether the slot
// is for it (returning requests first), which at a few dozen workers costs less than it saves.
#include "host/pages/worker_slots.h"

namespace zemra::host::pages {

WorkerSlots::WorkerSlots(size_t workers, size_t lineLength) : m_free(workers), m_lineLength(lineLength) {}

WorkerSlots::Entry WorkerSlots::Enter() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_closed) return Entry::kRefused;
  if (m_free > 0 && m_inLine == 0 && m_resuming == 0) {
    --m_free;
    return Entry::kRunning;
  }
  if (m_inLine >= m_lineLength) return Entry::kRefused;
  ++m_inLine;
  return Entry::kInLine;
}

bool WorkerSlots::AwaitTurn() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_freed.wait(lock, [this] { return m_closed || (m_free > 0 && m_resuming == 0); });
  --m_inLine;
  if (m_closed) return false;
  --m_free;
  return true;
}

void WorkerSlots::Release() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_free;
  }
  m_freed.notify_all();
}

void WorkerSlots::Resume() {
  std::unique_lock<std::mutex> lock(m_mutex);
  ++m_resuming;
  m_freed.wait(lock, [this] { return m_free > 0; });
  --m_resuming;
  --m_free;
  if (m_resuming == 0 && m_free > 0) m_freed.notify_all();  // the line may go on
}

void WorkerSlots::Close() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
  }
  m_freed.notify_all();
}

}  // namespace zemra::host::pages
