// What the platform's tools expect of a registered component (the DLLs are registered before this
// program runs): the class key names its type library, the type library loads for any locale, and
// the dual interface works across apartments through the type-library marshaler, a client in the
// multithreaded apartment calling an object that lives in a single-threaded one.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/com/com_ptr.h"
#include "windows_test_support.h"

namespace {

using zemra::com::CComPtr;
using zemra::com::GuidFromString;

class RegistrationTest : public ::testing::TestWithParam<TestedComponent> {};

TEST_P(RegistrationTest, TheClassKeyNamesItsTypeLibrary) {
  const auto& id = *GetParam().identity;
  const std::wstring key = L"CLSID\\" + WideOf(id.clsid) + L"\\TypeLib";
  wchar_t value[64] = {};
  DWORD size = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size), ERROR_SUCCESS);
  EXPECT_EQ(_wcsicmp(value, WideOf(id.libid).c_str()), 0) << id.library;
}

TEST_P(RegistrationTest, TheTypeLibraryLoadsForAnyLocale) {
  const auto& id = *GetParam().identity;
  for (LCID lcid : {0x0u, 0x409u, 0x407u, 0x411u}) {
    CComPtr<ITypeLib> library;
    EXPECT_EQ(LoadRegTypeLib(GuidFromString(id.libid), 1, 0, lcid, &library), S_OK) << id.library << " lcid " << lcid;
  }
}

// Calls one member of the component's own interface through the vtable: one that needs no database,
// request or server.
HRESULT CallOneMember(const TestedComponent& c, IUnknown* object) {
  if (c.identity == &zemra::frame::kExportIdentity) {
    INT result = -1;
    return static_cast<IExport*>(object)->IsODBCValid(nullptr, nullptr, nullptr, &result);
  }
  if (c.identity == &zemra::frame::kImportIdentity) {
    LONG id = 12345;
    HRESULT hr = static_cast<IImport*>(object)->get_ZARareID(&id);
    return SUCCEEDED(hr) && id != -1 ? E_UNEXPECTED : hr;  // a new object has imported nothing
  }
  if (c.identity == &zemra::frame::kFileUploadIdentity) {
    INT count = -1;
    HRESULT hr = static_cast<IFileUpload*>(object)->GetItemCount(&count);
    return SUCCEEDED(hr) && count != 0 ? E_UNEXPECTED : hr;
  }
  return static_cast<IMailComponent*>(object)->OnEndPage();
}

TEST_P(RegistrationTest, AMultithreadedClientCallsAnApartmentObject) {
  const TestedComponent c = GetParam();
  const IID iid = *c.desc->iid;
  IStream* stream = nullptr;
  HRESULT created = E_FAIL;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD apartmentThread = 0;
  // The object's apartment: made there, handed over in a stream, kept alive while its messages run.
  std::thread apartment([&] {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    apartmentThread = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's message queue, before anyone posts
    CComPtr<IUnknown> object;
    created = CoCreateInstance(GuidFromString(c.identity->clsid), nullptr, CLSCTX_INPROC_SERVER, iid,
                               reinterpret_cast<void**>(&object));
    if (SUCCEEDED(created)) created = CoMarshalInterThreadInterfaceInStream(iid, object, &stream);
    SetEvent(ready);
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    object.Release();
    CoUninitialize();
  });
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  HRESULT unmarshalled = E_FAIL, called = E_FAIL, named = E_FAIL, invoked = E_FAIL;
  if (SUCCEEDED(created)) {
    std::thread client([&] {
      CoInitializeEx(nullptr, COINIT_MULTITHREADED);
      CComPtr<IDispatch> proxy;
      unmarshalled = CoGetInterfaceAndReleaseStream(stream, iid, reinterpret_cast<void**>(&proxy));
      if (SUCCEEDED(unmarshalled)) {
        called = CallOneMember(c, proxy);
        // The same interface late-bound through the proxy.
        LPOLESTR first = const_cast<LPOLESTR>(c.desc->members[0].name);
        DISPID id = DISPID_UNKNOWN;
        named = proxy->GetIDsOfNames(IID_NULL, &first, 1, LOCALE_USER_DEFAULT, &id);
        if (SUCCEEDED(named)) named = id == c.desc->members[0].dispid ? S_OK : E_UNEXPECTED;
        UINT count = 0;
        invoked = proxy->GetTypeInfoCount(&count);
        if (SUCCEEDED(invoked) && count != 1) invoked = E_UNEXPECTED;
      }
      proxy.Release();
      CoUninitialize();
    });
    client.join();
  }
  PostThreadMessageW(apartmentThread, WM_QUIT, 0, 0);
  apartment.join();
  const char* library = c.identity->library;
  EXPECT_EQ(created, S_OK) << library;
  EXPECT_EQ(unmarshalled, S_OK) << library;
  EXPECT_EQ(called, S_OK) << library;
  EXPECT_EQ(named, S_OK) << library;
  EXPECT_EQ(invoked, S_OK) << library;
}

INSTANTIATE_TEST_SUITE_P(Components, RegistrationTest, ::testing::ValuesIn(kTestedComponents),
                         [](const auto& info) { return std::string(info.param.identity->className); });

}  // namespace
