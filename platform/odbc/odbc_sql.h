// The ODBC headers, made to live beside the automation base types: both name ULONG, with different
// widths, so the base types' ULONG is renamed for this translation unit. Include this first in every
// platform/odbc source that calls ODBC; no header of this folder includes it.
#pragma once

#define ULONG ZEMRA_COM_ULONG
#include "platform/com/types.h"
#undef ULONG

#include <sql.h>
#include <sqlext.h>
