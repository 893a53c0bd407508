// The library file's own path in the platform's wide form, for registration and the type library.
#pragma once

#include <string>

#include "platform/com/types.h"

namespace zemra::frame {

// Returns the full path of the DLL this code is linked into ("" if the platform cannot tell).
std::wstring ThisLibraryPathW();

}  // namespace zemra::frame
