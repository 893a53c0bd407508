// The next free number of a table whose numbers are handed out as "the largest one plus 1", read
// from a maximum query. Both components number their new rows so, each in its own database.
#pragma once

#include "platform/odbc/recordset.h"

namespace zemra::odbc {

// Returns the leading integer of column 0 of maxReader's current row plus 1; no row, NULL or text
// without digits gives 1. Throws CDBException (22003) when the number would leave the 32-bit range
// that every number column and id member has (written as one value, it would be reported as another),
// and whatever reading the column throws.
long NextNumberAfterMaximum(CRecordset& maxReader);

}  // namespace zemra::odbc
