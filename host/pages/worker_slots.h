// The page host's workers as slots that requests hold while they run. A request that waits for its
// client (the next bytes of its body, room to send its answer) lends its slot out meanwhile, so
// slow clients hold a thread each but no worker; the line of new requests waiting for a slot is
// bounded, and requests taking their slot back go before it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace zemra::host::pages {

class WorkerSlots {
 public:
  enum class Entry { kRunning, kInLine, kRefused };

  // `workers` slots, at most `lineLength` new requests waiting for one.
  WorkerSlots(size_t workers, size_t lineLength);

  // A new request: kRunning holds a slot now, kInLine must call AwaitTurn, kRefused (the line is
  // full, or the slots are closed) holds nothing.
  Entry Enter();
  // For an kInLine request: waits for a slot; false (holding none) when the slots closed meanwhile.
  bool AwaitTurn();
  // Gives the slot back for good, or while waiting for the client.
  void Release();
  // Takes a slot back after a wait for the client, before any request in line.
  void Resume();
  // Refuses new requests from now on and turns the line away.
  void Close();

 private:
  std::mutex m_mutex;
  std::condition_variable m_freed;
  size_t m_free;
  size_t m_lineLength;
  size_t m_inLine = 0;
  size_t m_resuming = 0;
  bool m_closed = false;
};

// Lends the caller's slot out for its scope (no-op for null slots).
class LentSlot {
 public:
  explicit LentSlot(WorkerSlots* slots) : m_slots(slots) {
    if (m_slots) m_slots->Release();
  }
  ~LentSlot() {
    if (m_slots) m_slots->Resume();
  }
  LentSlot(const LentSlot&) = delete;
  LentSlot& operator=(const LentSlot&) = delete;

 private:
  WorkerSlots* m_slots;
};

}  // namespace zemra::host::pages
