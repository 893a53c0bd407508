// Turns the numbers that a query compares with into parameter markers, so that queries differing only
// in those numbers share one prepared statement. Literals, quoted names and comments stay as written.
#pragma once

#include <string>
#include <vector>

namespace zemra::odbc {

// One number taken out of a statement: its text as written (a leading minus included) and, for an
// integer, its value.
struct SqlParam {
  enum class Kind { kInt32, kInt64, kDecimal, kText };
  Kind kind;
  long long intValue;  // for kInt32 and kInt64
  std::string text;    // as written, e.g. "-5", "2.50"; for kText the value, quotes undone
};

struct ParameterizedSql {
  std::string text;              // the statement with a "?" for every parameter, in order
  std::vector<SqlParam> params;
};

// Returns sql with every number that is the right-hand operand of a comparison (=, <>, !=, <, >, <=,
// >=), a unary minus included, replaced by "?". Numbers elsewhere (select lists, IN lists, type sizes,
// ORDER BY positions), inside '...' literals, "..." or [...] names, comments and identifiers such as
// col1 are left alone, as are integers beyond 64 bits and
// numbers with an exponent. A number glued to a word keeps a blank after
// its marker ("= 5and" -> "= ? and").
ParameterizedSql ParameterizeSql(const std::string& sql);

}  // namespace zemra::odbc
