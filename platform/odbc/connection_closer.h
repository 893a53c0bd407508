// Closes a connection when the scope that opens it ends, on every way out, so that a run leaves no
// connection (nor a statement or transaction on it) open behind it.
#pragma once

#include "platform/odbc/database.h"

namespace zemra::odbc {

class ConnectionCloser {
 public:
  explicit ConnectionCloser(CDatabase& db) : m_db(db) {}
  ~ConnectionCloser() { m_db.Close(); }  // Close never throws
  ConnectionCloser(const ConnectionCloser&) = delete;
  ConnectionCloser& operator=(const ConnectionCloser&) = delete;

 private:
  CDatabase& m_db;
};

}  // namespace zemra::odbc
