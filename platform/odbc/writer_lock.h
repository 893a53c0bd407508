// Jobs that number new rows as "the largest number plus 1" must not read the same largest number at
// once. Each such job takes one lock per set of tables inside its transaction before its first
// maximum query; these are the statements that take it on each back end.
#pragma once

#include <string>
#include <vector>

#include "platform/odbc/dialect.h"

namespace zemra::odbc {

// Returns, in order, the statements that take writer lock key inside an open transaction on d,
// waiting for another transaction that holds the same key at most waitMs milliseconds (0: as long as
// the server lets it). The lock lasts until the transaction ends, committed or not.
// PostgreSQL: a transaction-scoped advisory lock (it belongs to the database the connection is on),
// after a lock_timeout local to the transaction. SQLite: nothing, the write lock that BeginTrans
// takes at the start orders writers already. SQL Server text: nothing, statements there pass as
// written.
std::vector<std::string> WriterLockStatements(Dialect d, long long key, long waitMs);

}  // namespace zemra::odbc
