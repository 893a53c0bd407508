// The comma-separated value list of one import statement, built value by value. Number values are
// checked before they are written, so a value that is not a numeric literal never reaches the SQL.
#pragma once

#include <exception>
#include <string>

namespace zemra::importing {

// Raised when a statement or lookup would carry a number value that is not a numeric literal. Steps
// treat it like a statement the database refused.
class CInvalidValue : public std::exception {
 public:
  const char* what() const noexcept override { return "value is not a numeric literal"; }
};

// Returns text unchanged when it is a numeric literal; throws CInvalidValue otherwise.
const std::string& CheckedNumber(const std::string& text);

class ValueList {
 public:
  // Appends a number value taken from the exchange database; throws CInvalidValue if it is no literal.
  ValueList& Number(const std::string& text);
  // Appends a number or keyword the import itself wrote ("0", "0.0", a new id): not checked.
  ValueList& Own(const std::string& text);
  // Appends text as an SQL string literal with apostrophes doubled.
  ValueList& Text(const std::string& text);
  // Appends text that EscapeQuotes has already made safe, between apostrophes.
  ValueList& Escaped(const std::string& escaped);
  // Appends a date-time text as read: NULL when it is empty, otherwise a string literal.
  ValueList& Date(const std::string& text);
  // The values joined by commas, without spaces.
  const std::string& Joined() const { return m_text; }

 private:
  void Separate();
  std::string m_text;
  bool m_empty = true;
};

}  // namespace zemra::importing
