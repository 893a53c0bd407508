// The one rule by which the components turn a data source, user and password into an ODBC
// connection string, quoting values so that none can add or change a keyword.
#pragma once

#include <string>

// Returns "DSN=" + dsn + ";UID=" + uid + ";PWD=" + pwd; a value holding ';', '{', '}' or beginning
// with a blank is enclosed in braces with every '}' doubled. Empty values stay empty ("UID=;").
std::string BuildConnectionString(const std::string& dsn, const std::string& uid,
                                  const std::string& pwd);
