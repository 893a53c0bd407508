// IsODBCValid, shared by the export and import components: does a data source open with these
// credentials, and does it hold an exchange database (1), a product database (2) or neither (0)?
#pragma once

#include <string>

#include "platform/com/types.h"

namespace zemra::frame {

// Returns 1, 2 or 0 as above; the connection is closed before it returns, whatever happens. *opened
// (when given) tells whether the data source opened.
int CheckDataSource(const std::string& dsn, const std::string& uid, const std::string& pwd,
                    bool* opened = nullptr);

// The interface method: converts the texts, stores the check's answer in *Result, returns S_OK
// (E_POINTER for a null Result). An answer 0 leaves its reason in the error information, with
// source progId: the driver's SQLSTATE and text when the data source did not open.
HRESULT IsODBCValid(const char* progId, BSTR DSN, BSTR UID, BSTR PWD, INT* Result);

}  // namespace zemra::frame
