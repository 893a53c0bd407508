// Registration, creation by ProgID and the object frame, through the built component libraries.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"
#include "platform/com/com_ptr.h"
#include "platform/com/creation.h"
#include "platform/com/registry.h"
#include "tests/support/process.h"

namespace {

using zemra::com::CComPtr;
using zemra::com::GuidFromString;
using zemra::com::LoadLibraryEntry;
using zemra::com::LoadRegistry;
using zemra::com::LoadedLibraryCount;
using zemra::com::Registry;
using zemra::com::UpdateRegistry;
using zemra::frame::ComponentIdentity;
using zemra::frame::kExportIdentity;
using zemra::frame::kFileUploadIdentity;
using zemra::frame::kImportIdentity;
using zemra::frame::kMailComponentIdentity;
using zemra::test::ReadFile;
using zemra::test::TempDir;

// Loads the four component libraries through their exported entry points and checks registration,
// object creation, shared interfaces, aggregation and unloading. The fixture sends the registry to
// a file in a fresh temporary directory and registers the four libraries before the test body
// runs, so a test can create objects by ProgID at once. Expected values come from the identity
// constants that the table below pairs with each library path. The settings travel through
// environment variables, which outlive a test, so the fixture sets or clears them again each time.
struct Library {
  const char* path;
  const ComponentIdentity* id;
};

const Library kLibraries[] = {{ZEMRA_TEST_EXPORT_LIB, &kExportIdentity},
                              {ZEMRA_TEST_IMPORT_LIB, &kImportIdentity},
                              {ZEMRA_TEST_UPLOAD_LIB, &kFileUploadIdentity},
                              {ZEMRA_TEST_MAIL_LIB, &kMailComponentIdentity}};

// A missing entry point is reported with the loader's error text and comes back as E_FAIL, so the
// caller's comparison fails too and no null pointer is called. The cast fits entries that take no
// arguments and return an HRESULT; DllGetClassObject needs its own type.
HRESULT CallEntry(const char* lib, const char* entry) {
  std::string error;
  auto fn = reinterpret_cast<HRESULT (*)()>(LoadLibraryEntry(lib, entry, &error));
  EXPECT_NE(fn, nullptr) << error;
  return fn != nullptr ? fn() : E_FAIL;
}

class Runtime : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZEMRA_REGISTRY", m_dir.File("registry.reg").c_str(), 1);
    // The failed-registration test leaves this variable pointing at a path that cannot be written.
    // With it cleared, the mail library's log is expected as reg.txt beside the registry file.
    unsetenv("ZEMRA_REGLOG");
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test runs
    // half registered.
    for (const Library& l : kLibraries) ASSERT_EQ(CallEntry(l.path, "DllRegisterServer"), S_OK) << l.path;
  }
  // The test's local pointers are gone by now, so libraries that only they kept in use can be
  // unloaded before the next test.
  void TearDown() override { CoFreeUnusedLibraries(); }

  // Reads the registry afresh on each call, so call it after the change that is to be checked.
  Registry Load() {
    Registry r;
    EXPECT_EQ(LoadRegistry(&r), S_OK);
    return r;
  }

  TempDir m_dir;
};

// The checks in here do not stop the test: after a failure the returned pointer may be null, and a
// caller that goes on to use it must check first.
CComPtr<IUnknown> Create(const char* progId, REFIID iid = IID_IUnknown) {
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgIDA(progId, &clsid), S_OK) << progId;
  CComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)), S_OK);
  return object;
}

}  // namespace

TEST_F(Runtime, RegistrationWritesEveryEntry) {
  Registry r = Load();
  const ComponentIdentity& id = kMailComponentIdentity;
  const std::string clsidKey = std::string("CLSID\\") + id.clsid;
  EXPECT_EQ(r.GetValue("ZEMRA.MailComponent.1"), "MailComponent Class");
  EXPECT_EQ(r.GetValue("ZEMRA.MailComponent.1\\CLSID"), id.clsid);
  EXPECT_EQ(r.GetValue("ZEMRA.MailComponent"), "MailComponent Class");
  EXPECT_EQ(r.GetValue("ZEMRA.MailComponent\\CurVer"), "ZEMRA.MailComponent.1");
  EXPECT_EQ(r.GetValue(clsidKey), "MailComponent Class");
  EXPECT_EQ(r.GetValue(clsidKey + "\\ProgID"), "ZEMRA.MailComponent.1");
  EXPECT_EQ(r.GetValue(clsidKey + "\\VersionIndependentProgID"), "ZEMRA.MailComponent");
  EXPECT_TRUE(r.KeyExists(clsidKey + "\\Programmable"));
  // The path is compared as plain text, so registration has to store it in the same spelling as
  // the build passes it to the test.
  EXPECT_EQ(r.GetValue(clsidKey + "\\InprocServer32"), std::string(ZEMRA_TEST_MAIL_LIB));
  EXPECT_EQ(r.GetValue(clsidKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  // A second component with another threading model shows that the value follows the component and
  // is not one fixed string.
  EXPECT_EQ(r.GetValue(std::string("CLSID\\") + kImportIdentity.clsid + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_EQ(r.GetValue(std::string("TypeLib\\") + id.libid + "\\1.0"), "ZEMRAMailComponent 1.0 Type Library");
  EXPECT_EQ(r.GetValue(std::string("Interface\\") + id.iid), "IMailComponent");
  EXPECT_EQ(r.GetValue(std::string("Interface\\") + id.iid + "\\TypeLib"), id.libid);
}

TEST_F(Runtime, RegisteringAgainReplacesTheClassKeyAndTheLog) {
  const std::string clsidKey = std::string("CLSID\\") + kMailComponentIdentity.clsid;
  // Plants a subkey that registration does not write itself. It can vanish only if the old class
  // key is removed before the new one is written.
  ASSERT_EQ(UpdateRegistry([&](Registry& r) { r.SetValue(clsidKey + "\\Stale", "", "old"); }), S_OK);
  std::string log = m_dir.File("reg.txt");
  { std::ofstream(log) << "left over from an earlier run\n"; }
  ASSERT_EQ(CallEntry(ZEMRA_TEST_MAIL_LIB, "DllRegisterServer"), S_OK);
  Registry r = Load();
  EXPECT_FALSE(r.KeyExists(clsidKey + "\\Stale"));
  EXPECT_TRUE(r.KeyExists(clsidKey + "\\InprocServer32"));
  // The whole file is compared, so the earlier line must be overwritten, not appended to. For
  // result 0 the NT form is 10000000 because that mapping sets bit 0x10000000, while the Win32
  // form of 0 stays 0.
  EXPECT_EQ(ReadFile(log),
            "FileCreated\nOuter loop0 is hresult\n\n0 is code and hresult is 0\n\n0 is facility\n\n"
            "10000000 is from NT\n\n0 is from win32\n\n0 is severity\n\n");
}

TEST_F(Runtime, AFailedRegistrationIsReturnedAndLogged) {
  // Nobody may create files under /sys, not even root: the registry write is refused.
  setenv("ZEMRA_REGISTRY", "/sys/zemra-test/registry.reg", 1);
  setenv("ZEMRA_REGLOG", m_dir.File("failed.txt").c_str(), 1);
  EXPECT_EQ(CallEntry(ZEMRA_TEST_MAIL_LIB, "DllRegisterServer"), E_ACCESSDENIED);
  // E_ACCESSDENIED is 0x80070005: code 5, facility 7, severity 1. The NT mapping adds 0x10000000
  // and gives 90070005; the Win32 mapping leaves a value that is already a failure HRESULT
  // unchanged.
  EXPECT_EQ(ReadFile(m_dir.File("failed.txt")),
            "FileCreated\nOuter loop80070005 is hresult\n\n5 is code and hresult is 80070005\n\n7 is facility\n\n"
            "90070005 is from NT\n\n80070005 is from win32\n\n1 is severity\n\n");
  // The other components keep no log, and a log that cannot be written does not stop registration.
  setenv("ZEMRA_REGLOG", "/sys/zemra-test/reg.txt", 1);
  EXPECT_EQ(CallEntry(ZEMRA_TEST_EXPORT_LIB, "DllRegisterServer"), E_ACCESSDENIED);
  // Just the registry becomes writable again. The log path stays refused, so the success below
  // cannot depend on the log.
  setenv("ZEMRA_REGISTRY", m_dir.File("registry.reg").c_str(), 1);
  EXPECT_EQ(CallEntry(ZEMRA_TEST_MAIL_LIB, "DllRegisterServer"), S_OK);
}

TEST_F(Runtime, UnregistrationRemovesEntriesButNeverTheClsidKey) {
  for (const Library& l : kLibraries) EXPECT_EQ(CallEntry(l.path, "DllUnregisterServer"), S_OK);
  // The second round finds nothing left to remove and must still succeed.
  for (const Library& l : kLibraries) EXPECT_EQ(CallEntry(l.path, "DllUnregisterServer"), S_OK);
  Registry r = Load();
  EXPECT_TRUE(r.KeyExists("CLSID"));
  EXPECT_EQ(r.SubKeys("CLSID").size(), 0u);
  EXPECT_FALSE(r.KeyExists("ZEMRA.Export.1"));
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgIDA("ZEMRA.Export", &clsid), REGDB_E_CLASSNOTREG);
}

TEST_F(Runtime, EveryObjectAnswersTheFrameInterfaces) {
  for (const Library& l : kLibraries) {
    SCOPED_TRACE(l.id->progId);
    CComPtr<IUnknown> object = Create(l.id->versionIndependentProgId);
    ASSERT_NE(object, nullptr);
    IID own = GuidFromString(l.id->iid);
    CComPtr<IDispatch> viaOwn, viaDispatch;
    ASSERT_EQ(object->QueryInterface(own, reinterpret_cast<void**>(&viaOwn)), S_OK);
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&viaDispatch)), S_OK);
    EXPECT_EQ(viaOwn.p, viaDispatch.p);  // one dual implementation

    CComPtr<ISupportErrorInfo> errorInfo;
    ASSERT_EQ(object->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errorInfo)), S_OK);
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(own), S_OK);
    // Rich error information is claimed for the component's own interface, not for plain
    // IDispatch.
    EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);

    CComPtr<IConnectionPointContainer> points;
    ASSERT_EQ(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)), S_OK);
    CComPtr<IConnectionPoint> point;
    EXPECT_EQ(points->FindConnectionPoint(own, &point), CONNECT_E_NOCONNECTION);
    // This is the numeric value of CONNECT_E_NOCONNECTION, so the line also pins the constant used
    // just above.
    EXPECT_EQ(points->FindConnectionPoint(IID_IDispatch, &point), static_cast<HRESULT>(0x80040200));
    CComPtr<IEnumConnectionPoints> all;
    ASSERT_EQ(points->EnumConnectionPoints(&all), S_OK);
    IConnectionPoint* next = nullptr;
    // Starts at a value other than 0, so the 0 checked below must have been written by Next.
    ULONG fetched = 7;
    EXPECT_EQ(all->Next(1, &next, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    CComPtr<IUnknown> marshal;
    HRESULT hr = object->QueryInterface(IID_IMarshal, reinterpret_cast<void**>(&marshal));
    EXPECT_EQ(hr, l.id->aggregatesFreeThreadedMarshaler ? S_OK : E_NOINTERFACE);
    if (SUCCEEDED(hr)) {
      CComPtr<IUnknown> back;  // the marshaler's IUnknown is the object's
      // COM identity: a query for IUnknown through any interface of one object must give the same
      // pointer, even through an aggregated marshaler.
      ASSERT_EQ(marshal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)), S_OK);
      CComPtr<IUnknown> identity;
      object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
      EXPECT_EQ(back.p, identity.p);
    }
  }
}

TEST_F(Runtime, AggregationOnlyThroughIUnknown) {
  CLSID clsid = GuidFromString(kExportIdentity.clsid);
  CComPtr<IUnknown> outer = Create("ZEMRA.Import");  // any object serves as the controlling one
  // A non-null start value shows that the failed call clears the output pointer.
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, IID_IDispatch, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  CComPtr<IUnknown> inner;
  // Under COM's aggregation rules the outer object must ask for IUnknown, since that pointer alone
  // controls the inner object's own lifetime. Locals are destroyed in reverse order, so dispatch
  // and inner are released while outer is still alive.
  ASSERT_EQ(CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&inner)),
            S_OK);
  CComPtr<IDispatch> dispatch;  // the inner object hands out its own interface
  EXPECT_EQ(inner->QueryInterface(IID_IExport, reinterpret_cast<void**>(&dispatch)), S_OK);
}

TEST_F(Runtime, LibrariesUnloadOnlyWhenNothingIsAlive) {
  // Clears out idle libraries first, so that the count taken next is a steady base for the
  // comparisons below.
  CoFreeUnusedLibraries();
  int before = LoadedLibraryCount();
  CLSID clsid = GuidFromString(kMailComponentIdentity.clsid);
  CComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  ASSERT_EQ(LoadedLibraryCount(), before + 1);
  std::string error;
  auto canUnload = reinterpret_cast<HRESULT (*)()>(LoadLibraryEntry(ZEMRA_TEST_MAIL_LIB, "DllCanUnloadNow", &error));
  ASSERT_NE(canUnload, nullptr);
  // Holding a class factory does not count as use. Calling CoFreeUnusedLibraries at this point
  // could therefore unload the code behind the factory pointer.
  EXPECT_EQ(canUnload(), S_OK);

  CComPtr<IUnknown> object;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), S_OK);
  EXPECT_EQ(canUnload(), S_FALSE);
  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedLibraryCount(), before + 1);  // still in use
  object.Release();
  // With the object gone, the lock alone has to keep the library in use.
  factory->LockServer(TRUE);
  EXPECT_EQ(canUnload(), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(canUnload(), S_OK);
  // The factory's code lives in the library, so its last release must come before the unload.
  factory.Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedLibraryCount(), before);

  void* unused = nullptr;
  CLSID other = GuidFromString(kExportIdentity.clsid);
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(LoadLibraryEntry(ZEMRA_TEST_MAIL_LIB, "DllGetClassObject", &error));
  // Each library serves its own class: the mail library is asked for the export class and must
  // refuse it.
  EXPECT_EQ(getClassObject(other, IID_IClassFactory, &unused), CLASS_E_CLASSNOTAVAILABLE);
}
