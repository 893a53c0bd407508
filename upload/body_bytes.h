// The body buffer of one upload: either the spool file mapped read-only (a live request, so that the
// body's size never weighs on the heap) or bytes in memory (Parse from tests and tools).
#pragma once

#include <cstddef>
#include <memory>

namespace zemra::upload {

class BodyBytes {
 public:
  BodyBytes() = default;
  BodyBytes(const BodyBytes&) = delete;
  BodyBytes& operator=(const BodyBytes&) = delete;
  BodyBytes(BodyBytes&& other) noexcept;
  BodyBytes& operator=(BodyBytes&& other) noexcept;
  ~BodyBytes();

  // Returns a body that owns `bytes`.
  static BodyBytes FromMemory(std::unique_ptr<unsigned char[]> bytes, size_t length);
  // Maps the first `length` bytes of the open file `fd` and keeps a duplicate of the descriptor for
  // copying from it; false (the body stays empty) when the mapping fails.
  bool MapFile(int fd, size_t length);

  // Returns the first byte (null while empty) and the length.
  const unsigned char* Data() const { return m_data; }
  size_t Size() const { return m_length; }
  // Returns the mapped file's descriptor, or -1 for a body in memory.
  int FileDescriptor() const { return m_fd; }
  // Gives the pages read so far back to the page cache; the bytes stay readable.
  void ReleasePages() const;
  // Drops the bytes; the body is empty afterwards.
  void Reset();

 private:
  // The platform's part (body_bytes_linux.cpp, body_bytes_windows.cpp). Maps `length` (> 0) bytes of
  // `fd` read-only at m_data and sets m_fd to a descriptor kept for copying, or -1; false when that
  // fails, with nothing held.
  bool MapView(int fd, size_t length);
  // Unmaps m_data and closes m_fd, if any.
  void UnmapView();

  const unsigned char* m_data = nullptr;
  size_t m_length = 0;
  std::unique_ptr<unsigned char[]> m_memory;
  bool m_mapped = false;
  int m_fd = -1;
};

}  // namespace zemra::upload
