// What every export step shares: an insert text built from a fixed head and its values, and a guard
// that closes a step's record set on every way out of the step.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/odbc/recordset.h"

namespace zemra::exporting {

using zemra::odbc::CRecordset;

// Returns head + the values joined by "," + ")". head ends in "VALUES(" and carries the column list.
std::string InsertStatement(const char* head, std::initializer_list<std::string> values);

// Closes the set when the step leaves, by a return code or by an exception from MoveNext.
class SetCloser {
 public:
  explicit SetCloser(CRecordset& set) : m_set(set) {}
  ~SetCloser() { m_set.Close(); }
  SetCloser(const SetCloser&) = delete;
  SetCloser& operator=(const SetCloser&) = delete;

 private:
  CRecordset& m_set;
};

// Returns "<column> = <id>", the filter the steps put on a set.
std::string IdFilter(const char* column, long id);

}  // namespace zemra::exporting
