// The per-thread error object, and the forwarding to the program's copy of these functions.
#include "platform/com/error_info.h"

#include <dlfcn.h>

#include <atomic>
#include <new>
#include <string>

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"

// Carries the details of a failure from callee to caller on one thread. A callee gets an
// ErrorObject from CreateErrorInfo, fills it through ICreateErrorInfo, and passes its IErrorInfo
// side to SetErrorInfo; GetErrorInfo then moves it out of the thread's slot. Each of the three
// functions first tries the program's copy, so the local slot serves only when there is none.
const IID IID_IErrorInfo = {0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ICreateErrorInfo = {0x22F03340, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};

namespace {

using Text = std::basic_string<OLECHAR>;

// One object behind two interfaces with a single reference count, which starts at 1 for the
// creator.
class ErrorObject final : public IErrorInfo, public ICreateErrorInfo {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    // Both bases carry an IUnknown, so a plain cast would be ambiguous; answering through
    // IErrorInfo each time also keeps the one identity pointer COM requires.
    if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
      *ppv = static_cast<IErrorInfo*>(this);
    } else if (riid == IID_ICreateErrorInfo) {
      *ppv = static_cast<ICreateErrorInfo*>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local because m_refs is gone after the delete.
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

  STDMETHODIMP GetGUID(GUID* guid) override {
    if (guid == nullptr) return E_INVALIDARG;
    *guid = m_guid;
    return S_OK;
  }
  STDMETHODIMP GetSource(BSTR* out) override { return Copy(m_source, out); }
  STDMETHODIMP GetDescription(BSTR* out) override { return Copy(m_description, out); }
  STDMETHODIMP GetHelpFile(BSTR* out) override { return Copy(m_helpFile, out); }
  STDMETHODIMP GetHelpContext(DWORD* context) override {
    if (context == nullptr) return E_INVALIDARG;
    *context = m_helpContext;
    return S_OK;
  }

  STDMETHODIMP SetGUID(REFGUID guid) override {
    m_guid = guid;
    return S_OK;
  }
  STDMETHODIMP SetSource(LPOLESTR text) override { return Store(text, &m_source); }
  STDMETHODIMP SetDescription(LPOLESTR text) override { return Store(text, &m_description); }
  STDMETHODIMP SetHelpFile(LPOLESTR text) override { return Store(text, &m_helpFile); }
  STDMETHODIMP SetHelpContext(DWORD context) override {
    m_helpContext = context;
    return S_OK;
  }

 private:
  // An empty text still gives a non-null, zero-length BSTR, so null here means the allocation
  // failed.
  static HRESULT Copy(const Text& text, BSTR* out) {
    if (out == nullptr) return E_INVALIDARG;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  // Copies the text, null becoming empty, and turns an exception into a status code so that none
  // crosses the COM interface.
  static HRESULT Store(LPCOLESTR text, Text* slot) {
    try {
      *slot = text == nullptr ? Text() : Text(text);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  std::atomic<ULONG> m_refs{1};
  GUID m_guid{};
  Text m_source, m_description, m_helpFile;
  DWORD m_helpContext = 0;
};

// The slot is built on a thread's first use and releases whatever it still holds when the thread
// ends.
zemra::com::CComPtr<IErrorInfo>& ThreadErrorObject() {
  thread_local zemra::com::CComPtr<IErrorInfo> object;
  return object;
}

// The program's copy of a function when the program exports one other than this library's own;
// null otherwise (in the program itself, or a program that exports none).
template <class F>
F ProgramCopy(const char* name, F own) {
  // A lookup that finds this very function counts as none; otherwise the function would forward to
  // itself without end.
  void* found = dlsym(RTLD_DEFAULT, name);
  return found == nullptr || reinterpret_cast<F>(found) == own ? nullptr : reinterpret_cast<F>(found);
}

}  // namespace

// C linkage keeps the exported name unmangled, which the lookup by plain name relies on. The
// static makes that lookup run once.
extern "C" HRESULT CreateErrorInfo(ICreateErrorInfo** out) {
  static const auto program = ProgramCopy("CreateErrorInfo", &CreateErrorInfo);
  if (program != nullptr) return program(out);
  if (out == nullptr) return E_INVALIDARG;
  *out = new (std::nothrow) ErrorObject;
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

extern "C" HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info) {
  static const auto program = ProgramCopy("SetErrorInfo", &SetErrorInfo);
  if (program != nullptr) return program(reserved, info);
  if (reserved != 0) return E_INVALIDARG;
  // The temporary CComPtr adds a reference and the swap releases the previous object, so the
  // caller keeps its own reference; null just empties the slot.
  ThreadErrorObject() = info;
  return S_OK;
}

// Detach passes the slot's reference on without an AddRef, so the caller must release it, and a
// second call in a row gives S_FALSE.
extern "C" HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out) {
  static const auto program = ProgramCopy("GetErrorInfo", &GetErrorInfo);
  if (program != nullptr) return program(reserved, out);
  if (out == nullptr || reserved != 0) return E_INVALIDARG;
  *out = ThreadErrorObject().Detach();
  return *out == nullptr ? S_FALSE : S_OK;
}
