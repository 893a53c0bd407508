// Insert texts and filters of the export steps.
#include "export/step_support.h"

namespace zemra::exporting {

std::string InsertStatement(const char* head, std::initializer_list<std::string> values) {
  std::string sql = head;
  bool first = true;
  for (const std::string& v : values) {
    if (!first) sql += ',';
    sql += v;
    first = false;
  }
  sql += ')';
  return sql;
}

std::string IdFilter(const char* column, long id) {
  return std::string(column) + " = " + std::to_string(id);
}

}  // namespace zemra::exporting
