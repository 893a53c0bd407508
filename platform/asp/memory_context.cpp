// The in-memory page objects.
#include "platform/asp/memory_context.h"

#include <cstring>
#include <string>

#include "platform/asp/binary_read.h"
#include "platform/com/utf.h"

namespace zemra::asp {

using zemra::com::CComVariant;
using zemra::com::WidenUtf8;

namespace {

// Serves a page component from memory: the context owns one reference to each of five page
// objects, and its getters add another that the caller must release. The request looks up server
// variables under upper-case names and delivers its body either from a stored string with a
// running offset or from a reader callback. Failures set up beforehand are tested before an object
// is handed out or a byte is read. No lock guards the maps and offsets.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// A null BSTR has length 0 and gives an empty name.
std::string NarrowAscii(BSTR s) {
  std::string out;
  for (UINT i = 0; i < SysStringLen(s); ++i) out.push_back(s[i] < 0x80 ? static_cast<char>(s[i]) : '?');
  return out;
}

}  // namespace

void MemoryServerVariables::Set(const std::string& name, const std::string& value) { m_values[Upper(name)] = value; }

STDMETHODIMP MemoryServerVariables::get_Item(VARIANT var, VARIANT* result) {
  if (result == nullptr) return E_POINTER;
  // The old content of `result` is overwritten, not released, since it counts as uninitialised
  // output.
  VariantInit(result);
  CComVariant name;
  if (FAILED(VariantChangeType(&name, &var, 0, VT_BSTR))) return E_INVALIDARG;
  auto it = m_values.find(Upper(NarrowAscii(name.bstrVal)));
  if (it == m_values.end()) return S_OK;
  std::u16string wide = WidenUtf8(it->second);
  result->vt = VT_BSTR;
  result->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  return result->bstrVal == nullptr ? E_OUTOFMEMORY : S_OK;
}

STDMETHODIMP MemoryServerVariables::get_Count(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(m_values.size());
  return S_OK;
}

// The new variables object starts with a count of 1, and that is the reference the destructor
// gives back; a caller that got its own can keep the object beyond the request.
MemoryRequest::MemoryRequest() : PageObject(IID_IRequest), m_variables(new MemoryServerVariables) {}

MemoryRequest::~MemoryRequest() { m_variables->Release(); }

// The reader has to go, because BinaryRead prefers it to the stored body.
void MemoryRequest::SetBody(std::string body) {
  m_body = std::move(body);
  m_bodyOffset = 0;
  m_total = static_cast<long>(m_body.size());
  m_reader = nullptr;
}

// `total` only feeds get_TotalBytes; BinaryRead goes by what the reader returns.
void MemoryRequest::SetBodyReader(long total, BodyReader reader) {
  m_total = total;
  m_reader = std::move(reader);
}

void MemoryRequest::FailBinaryReadFrom(int nth, HRESULT hr) {
  m_failFrom = nth;
  m_failHr = hr;
}

STDMETHODIMP MemoryRequest::get_ServerVariables(IRequestDictionary** out) {
  if (out == nullptr) return E_POINTER;
  m_variables->AddRef();
  *out = m_variables;
  return S_OK;
}

STDMETHODIMP MemoryRequest::get_TotalBytes(LONG* total) {
  if (total == nullptr) return E_POINTER;
  *total = static_cast<LONG>(m_total);  // the page host refuses bodies of 2^31 bytes or more
  return S_OK;
}

STDMETHODIMP MemoryRequest::BinaryRead(VARIANT* count, VARIANT* result) {
  if (count == nullptr || result == nullptr) return E_POINTER;
  CComVariant asked;
  if (FAILED(VariantChangeType(&asked, count, 0, VT_I4)) || asked.lVal < 0) return E_INVALIDARG;
  long want = asked.lVal;
  // Recorded before the failure test, so the failing call counts too: with m_failFrom = 2 the
  // first call reads, and the second and later ones return m_failHr. A negative or unreadable
  // count was refused above and is not recorded.
  m_readsAsked.push_back(want);
  if (m_failFrom > 0 && static_cast<int>(m_readsAsked.size()) >= m_failFrom) return m_failHr;
  VariantInit(result);
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(want));
  if (sa == nullptr) return E_OUTOFMEMORY;
  long got = 0;
  if (m_reader) {
    // The reader may deliver less than asked: for 10 bytes, pieces of 4, 4 and 2 fill the array. A
    // failure midway discards the pieces already read.
    while (got < want) {
      long n = m_reader(static_cast<BYTE*>(sa->pvData) + got, want - got);
      if (n < 0) {
        SafeArrayDestroy(sa);
        return E_FAIL;
      }
      if (n == 0) break;
      got += n;
    }
  } else {
    // The offset never passes the size, so this cannot wrap. With 3 bytes left and 10 asked for,
    // got is 3 and GiveBytesRead shortens the array of 10.
    size_t left = m_body.size() - m_bodyOffset;
    got = static_cast<long>(std::min<size_t>(left, static_cast<size_t>(want)));
    if (got > 0) std::memcpy(sa->pvData, m_body.data() + m_bodyOffset, static_cast<size_t>(got));
    m_bodyOffset += static_cast<size_t>(got);
  }
  return GiveBytesRead(sa, got, count, result);
}

MemoryScriptingContext::MemoryScriptingContext()
    : PageObject(IID_IScriptingContext),
      m_request(new MemoryRequest),
      m_response(new MemoryResponse),
      m_server(new MemoryServer),
      m_session(new MemorySession),
      m_application(new MemoryApplication) {}

MemoryScriptingContext::~MemoryScriptingContext() {
  m_request->Release();
  m_response->Release();
  m_server->Release();
  m_session->Release();
  m_application->Release();
}

void MemoryScriptingContext::FailGetter(PageGetter getter, HRESULT hr) { m_failures[getter] = hr; }

// `out` is cleared before the failure lookup, so a getter told to fail leaves null and takes no
// reference.
template <class T, class I>
HRESULT MemoryScriptingContext::Give(PageGetter which, T* object, I** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  auto failure = m_failures.find(which);
  if (failure != m_failures.end()) return failure->second;
  object->AddRef();
  *out = object;
  return S_OK;
}

STDMETHODIMP MemoryScriptingContext::get_Request(IRequest** out) { return Give(PageGetter::kRequest, m_request, out); }
STDMETHODIMP MemoryScriptingContext::get_Response(IResponse** out) {
  return Give(PageGetter::kResponse, m_response, out);
}
STDMETHODIMP MemoryScriptingContext::get_Server(IServer** out) { return Give(PageGetter::kServer, m_server, out); }
STDMETHODIMP MemoryScriptingContext::get_Session(ISessionObject** out) {
  return Give(PageGetter::kSession, m_session, out);
}
STDMETHODIMP MemoryScriptingContext::get_Application(IApplicationObject** out) {
  return Give(PageGetter::kApplication, m_application, out);
}

}  // namespace zemra::asp
