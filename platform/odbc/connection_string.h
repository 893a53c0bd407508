// How the components name a data source to the driver: the DSN rule that every open checks, and
// the connection-string rule, now used only for text the program writes from its own settings.
#pragma once

#include <string>

namespace zemra::odbc {

// True for a name that a data source can have: none of the characters that the ODBC installer
// refuses in a DSN ([ ] { } ( ) , ; ? * = ! @ \), no control character and no blank at either
// end. The empty name stands for the default data source and is valid.
bool IsValidDataSourceName(const std::string& dsn);

// A data source with the user and password to open it by; the three reach the driver apart.
struct DataSourceLogin {
  std::string dsn, uid, pwd;
};

// Returns "DSN=" + dsn + ";UID=" + uid + ";PWD=" + pwd; a value holding ';', '{', '}' or beginning
// with a blank is enclosed in braces with every '}' doubled. Empty values stay empty ("UID=;").
// Not every driver honours the braces: values from outside go to CDatabase::OpenDataSource apart.
std::string BuildConnectionString(const std::string& dsn, const std::string& uid,
                                  const std::string& pwd);

}  // namespace zemra::odbc
