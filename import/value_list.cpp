// Value lists of import statements; see value_list.h.
#include "import/value_list.h"

#include "import/text_values.h"
#include "platform/odbc/sql_text.h"

namespace zemra::importing {

using zemra::odbc::QuoteSqlText;

const std::string& CheckedNumber(const std::string& text) {
  if (!IsNumericLiteral(text)) throw CInvalidValue();
  return text;
}

void ValueList::Separate() {
  if (!m_empty) m_text += ',';
  m_empty = false;
}

ValueList& ValueList::Number(const std::string& text) {
  CheckedNumber(text);
  Separate();
  m_text += text;
  return *this;
}

ValueList& ValueList::Own(const std::string& text) {
  Separate();
  m_text += text;
  return *this;
}

ValueList& ValueList::Text(const std::string& text) {
  Separate();
  m_text += QuoteSqlText(text);
  return *this;
}

ValueList& ValueList::Escaped(const std::string& escaped) {
  Separate();
  m_text += '\'';
  m_text += escaped;
  m_text += '\'';
  return *this;
}

ValueList& ValueList::Date(const std::string& text) {
  Separate();
  // An empty date is missing, not 1 January 1900 (SQL Server) or an error (PostgreSQL).
  if (text.empty()) {
    m_text += "NULL";
  } else {
    m_text += QuoteSqlText(text);
  }
  return *this;
}

}  // namespace zemra::importing
