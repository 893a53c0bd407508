// One ODBC handle (environment, connection or statement) with one owner: freed when the owner goes,
// is reset or is given another handle, so that no path can leave one allocated. The connection a
// connection handle stands for must be ended first (SQLDisconnect); the owner only frees.
#pragma once

#include <utility>

namespace zemra::odbc {

// The kinds of handle, numbered as SQL_HANDLE_ENV, SQL_HANDLE_DBC and SQL_HANDLE_STMT are.
enum class OdbcHandleType : short { kEnvironment = 1, kConnection = 2, kStatement = 3 };

class OdbcHandle {
 public:
  explicit OdbcHandle(OdbcHandleType type) : m_type(type) {}
  ~OdbcHandle() { Reset(); }
  OdbcHandle(const OdbcHandle&) = delete;
  OdbcHandle& operator=(const OdbcHandle&) = delete;
  OdbcHandle(OdbcHandle&& other) noexcept
      : m_type(other.m_type), m_handle(std::exchange(other.m_handle, nullptr)) {}

  // Returns the handle (an SQLHANDLE), or null when none is held.
  void* Get() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  // Frees the handle held, if any, and holds handle (null: none) from now on. Never throws.
  void Reset(void* handle = nullptr) noexcept;
  // Allocates a new handle of this kind under parent (null for an environment), freeing the one held
  // before. Returns the SQLRETURN of SQLAllocHandle; on failure none is held.
  short Allocate(void* parent);

 private:
  OdbcHandleType m_type;
  void* m_handle = nullptr;
};

}  // namespace zemra::odbc
