// What the odbc.ini section of a data source says about one setting, read from the files the
// driver manager reads (the user's, then the system's), for the settings this layer acts on.
#pragma once

#include <optional>
#include <string>

namespace zemra::odbc {

// Returns the value of key in the [dsn] section of the user odbc.ini ($ODBCINI, else
// ~/.odbc.ini) or, when that file has no such section, of the system one ($ODBCSYSINI/odbc.ini,
// else /etc/odbc.ini); section and key match without regard to case. fallback when neither has it.
std::string DataSourceSetting(const std::string& dsn, const std::string& key,
                              const std::string& fallback);

// The value of key in [section] of one odbc.ini file (both compared without regard to case);
// nothing when the file cannot be read, has no such section or the section no such key.
std::optional<std::string> ProfileValue(const std::string& file, const std::string& section,
                                        const std::string& key);

}  // namespace zemra::odbc
