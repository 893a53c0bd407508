// BSTR allocation: a 4-byte byte count, the characters, a NUL character.
#include "platform/com/bstr.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Each allocating function goes through AllocBytes, which returns a pointer just past the byte
// count; freeing and measuring step back those four bytes. The counter rises with each successful
// allocation and falls with each non-null free.
std::atomic<long> g_outstanding{0};

BSTR AllocBytes(const void* src, size_t byteLength) {
  if (byteLength > 0x7FFFFFF0u) return nullptr;
  // The byte beyond the NUL character serves odd lengths: with 3 bytes of data, bytes 3 to 5 are
  // zeroed, so the aligned character at bytes 4 and 5 is a whole NUL.
  auto* block = static_cast<char*>(std::malloc(sizeof(uint32_t) + byteLength + sizeof(OLECHAR) + 1));
  if (block == nullptr) return nullptr;
  uint32_t len = static_cast<uint32_t>(byteLength);
  std::memcpy(block, &len, sizeof len);
  char* data = block + sizeof(uint32_t);
  if (src != nullptr) std::memcpy(data, src, byteLength);
  std::memset(data + byteLength, 0, sizeof(OLECHAR) + 1);
  ++g_outstanding;
  return reinterpret_cast<BSTR>(data);
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  size_t n = 0;
  while (text[n] != 0) ++n;
  return AllocBytes(text, n * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  return AllocBytes(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT length) { return AllocBytes(bytes, length); }

void SysFreeString(BSTR text) {
  if (text == nullptr) return;
  --g_outstanding;
  std::free(reinterpret_cast<char*>(text) - sizeof(uint32_t));
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) return 0;
  uint32_t len;
  std::memcpy(&len, reinterpret_cast<char*>(text) - sizeof(uint32_t), sizeof len);
  return len;
}

// An odd byte count rounds down: 5 bytes are 2 characters.
UINT SysStringLen(BSTR text) { return static_cast<UINT>(SysStringByteLen(text) / sizeof(OLECHAR)); }

long SysOutstandingStrings() { return g_outstanding.load(); }
