// How the components name a data source to the driver: the DSN rule that every open checks, the
// login that reaches the driver apart, and the one kind of whole connection string there is, the
// kind the program writes into its own source.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace zemra::odbc {

// True for a name that a data source can have: none of the characters that the ODBC installer
// refuses in a DSN ([ ] { } ( ) , ; ? * = ! @ \), no control character and no blank at either
// end. The empty name stands for the default data source and is valid.
bool IsValidDataSourceName(const std::string& dsn);

// A data source with the user and password to open it by; the three reach the driver apart.
struct DataSourceLogin {
  std::string dsn, uid, pwd;
};

class ConnectText;

inline namespace literals {
// "Driver=...;Database=..."_connect. A literal suffix takes string literals alone, so this is the
// one way to write a ConnectText (calling the operator by its name is the one way round it, and
// review refuses it).
inline ConnectText operator""_connect(const char* text, std::size_t length);
}  // namespace literals

// A whole connection string, the only kind that CDatabase::OpenEx takes. Not every driver honours
// the braces of the syntax (the SQLite driver acts on "LoadExt=" or "Database=" inside them), so
// no text from outside may ever become one: a ConnectText is made from a string literal alone, and
// a data source with a user and a password goes to CDatabase::OpenDataSource instead.
class ConnectText {
 public:
  const std::string& Text() const { return m_text; }

 private:
  explicit ConnectText(std::string text) : m_text(std::move(text)) {}
  friend ConnectText literals::operator""_connect(const char* text, std::size_t length);

  std::string m_text;
};

inline namespace literals {
inline ConnectText operator""_connect(const char* text, std::size_t length) {
  return ConnectText(std::string(text, length));
}
}  // namespace literals

}  // namespace zemra::odbc
