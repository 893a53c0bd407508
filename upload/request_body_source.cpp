// Reading the request through the page object interfaces. The variable's name goes to the
// dictionary through the frame's text conversion, like every other text, on either platform.
#include "upload/request_body_source.h"

#include "frame/text.h"
#include "platform/com/com_ptr.h"

namespace zemra::upload {

using zemra::com::CComPtr;
using zemra::com::CComVariant;
using zemra::frame::ToNarrow;
using zemra::frame::ToWideResult;


std::string RequestBodySource::ServerVariable(const std::string& name) {
  CComPtr<IRequestDictionary> variables;
  if (FAILED(m_request->get_ServerVariables(&variables)) || variables == nullptr) return std::string();
  CComVariant key;
  key.vt = VT_BSTR;
  key.bstrVal = ToWideResult(name);
  if (key.bstrVal == nullptr) return std::string();
  CComVariant value;
  if (FAILED(variables->get_Item(key, &value))) return std::string();
  if (FAILED(value.ChangeType(VT_BSTR))) return std::string();
  return ToNarrow(value.bstrVal);
}

bool RequestBodySource::TotalBytes(long* total) {
  LONG n = 0;
  if (FAILED(m_request->get_TotalBytes(&n))) return false;
  *total = n;
  return true;
}

bool RequestBodySource::Read(long want, std::vector<unsigned char>* chunk) {
  CComVariant count(static_cast<LONG>(want));
  CComVariant data;
  if (FAILED(m_request->BinaryRead(&count, &data))) return false;
  if (data.vt != (VT_ARRAY | VT_UI1) || data.parray == nullptr || data.parray->pvData == nullptr) return false;
  ULONG delivered = data.parray->rgsabound[0].cElements;
  if (delivered == 0) return false;
  if (delivered > static_cast<ULONG>(want)) delivered = static_cast<ULONG>(want);
  const auto* bytes = static_cast<const unsigned char*>(data.parray->pvData);
  chunk->insert(chunk->end(), bytes, bytes + delivered);
  return true;  // the array goes with `data`, before the caller reads again
}

}  // namespace zemra::upload
