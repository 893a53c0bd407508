// The writer lock statements per back end; see writer_lock.h.
#include "platform/odbc/writer_lock.h"

namespace zemra::odbc {

std::vector<std::string> WriterLockStatements(Dialect d, long long key, long waitMs) {
  if (d != Dialect::kPostgres) return {};
  std::vector<std::string> statements;
  // SET LOCAL ends with the transaction: the connection's own setting comes back after it. It bounds
  // every later lock wait of the job too, so no statement of it waits longer than this one may.
  if (waitMs > 0) statements.push_back("SET LOCAL lock_timeout = " + std::to_string(waitMs));
  // An advisory lock rather than LOCK TABLE: it asks for no right on the tables beyond the inserts
  // the job makes anyway, holds up no reader or other writer of them, and one key covers every
  // table whose numbers the job takes, so two jobs cannot take their locks in different orders.
  statements.push_back("SELECT pg_advisory_xact_lock(" + std::to_string(key) + ")");
  return statements;
}

}  // namespace zemra::odbc
