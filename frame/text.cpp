// Conversions between interface text and the narrow text used inside the components.
#include "frame/text.h"

#include <cstring>
#include <new>

#include "platform/com/bstr.h"
#include "platform/com/utf.h"

namespace zemra::frame {

using zemra::com::NarrowUtf16;
using zemra::com::WidenUtf8;

std::string ToNarrow(BSTR text) {
  if (text == nullptr) return std::string();
  // SysStringLen reads the length stored with the BSTR, so the conversion sees text beyond a NUL
  // too.
  return NarrowUtf16(text, SysStringLen(text));
}

BSTR ToWideResult(const char* text) {
  if (text == nullptr) text = "";
  // Running out of memory while widening gives null, just as a failed SysAllocStringLen does.
  try {
    std::u16string wide = WidenUtf8(text, std::strlen(text));
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Goes through c_str(), so an embedded NUL ends the text.
BSTR ToWideResult(const std::string& text) { return ToWideResult(text.c_str()); }

}  // namespace zemra::frame
