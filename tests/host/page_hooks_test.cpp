// The page hooks of the two page components, created by ProgID, with the in-memory page objects.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"
#include "platform/asp/memory_context.h"
#include "platform/com/com_ptr.h"
#include "platform/com/creation.h"
#include "tests/support/process.h"

namespace {

using zemra::com::CComPtr;
using zemra::com::LoadLibraryEntry;
using zemra::frame::kDispidOnEndPage;
using zemra::frame::kDispidOnStartPage;
using zemra::test::TempDir;

using zemra::asp::MemoryScriptingContext;
using zemra::asp::PageGetter;

HRESULT Register(const char* lib) {
  std::string error;
  auto fn = reinterpret_cast<HRESULT (*)()>(LoadLibraryEntry(lib, "DllRegisterServer", &error));
  return fn != nullptr ? fn() : E_FAIL;
}

// References the component holds on the page objects (each object's own creator reference aside).
ULONG HeldBy(MemoryScriptingContext* c) {
  return c->Request()->RefCount() + c->Response()->RefCount() + c->Server()->RefCount() +
         c->Session()->RefCount() + c->Application()->RefCount() - 5;
}

template <class I>
CComPtr<I> Create(const char* progId, const IID& iid) {
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgIDA(progId, &clsid), S_OK);
  CComPtr<I> object;
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)), S_OK);
  return object;
}

class PageHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("ZEMRA_REGISTRY", m_dir.File("registry.reg").c_str(), 1);
    setenv("ZEMRA_REGLOG", m_dir.File("reg.txt").c_str(), 1);
    setenv("ZEMRA_SPOOL_DIR", m_dir.Path().c_str(), 1);
    ASSERT_EQ(Register(ZEMRA_TEST_UPLOAD_LIB), S_OK);
    ASSERT_EQ(Register(ZEMRA_TEST_MAIL_LIB), S_OK);
  }
  TempDir m_dir;
};

// Runs the same checks on both page components through their own interfaces.
template <class I>
void CheckHooks(const char* progId, const IID& iid) {
  SCOPED_TRACE(progId);
  CComPtr<I> object = Create<I>(progId, iid);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->OnEndPage(), S_OK);  // without a start: nothing to do
  EXPECT_EQ(object->OnStartPage(nullptr), E_POINTER);

  auto* failing = new MemoryScriptingContext;
  failing->FailGetter(PageGetter::kSession, static_cast<HRESULT>(0x80004005));
  EXPECT_EQ(object->OnStartPage(failing), static_cast<HRESULT>(0x80004005));
  EXPECT_EQ(HeldBy(failing), 0u);  // not even Request and Response stay held
  EXPECT_EQ(failing->RefCount(), 1u);
  failing->Release();

  auto* page = new MemoryScriptingContext;
  page->Request()->SetServerVariable("REQUEST_METHOD", "GET");
  EXPECT_EQ(object->OnStartPage(page), S_OK);  // the object is still usable
  EXPECT_EQ(HeldBy(page), 5u);
  EXPECT_EQ(page->RefCount(), 1u);  // the scripting context itself is released at once
  EXPECT_EQ(object->OnEndPage(), S_OK);
  EXPECT_EQ(HeldBy(page), 0u);
  EXPECT_EQ(object->OnEndPage(), S_OK);

  EXPECT_EQ(object->OnStartPage(page), S_OK);
  object.Release();  // destroying the object drops what it still holds
  EXPECT_EQ(HeldBy(page), 0u);
  page->Release();
}

}  // namespace

TEST_F(PageHooks, HoldAndReleaseThePageObjects) {
  CheckHooks<IFileUpload>("ZEMRA.FileUpload", IID_IFileUpload);
  CheckHooks<IMailComponent>("ZEMRA.MailComponent", IID_IMailComponent);
}

TEST_F(PageHooks, ReachedByNameThroughDispatch) {
  CComPtr<IDispatch> object = Create<IDispatch>("ZEMRA.MailComponent.1", IID_IDispatch);
  auto* page = new MemoryScriptingContext;
  OLECHAR start[] = u"onstartpage";
  LPOLESTR names[] = {start};
  DISPID id = 0;
  ASSERT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, kDispidOnStartPage);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_UNKNOWN;
  arg.punkVal = static_cast<IScriptingContext*>(page);
  DISPPARAMS params{&arg, nullptr, 1, 0};
  EXPECT_EQ(object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(HeldBy(page), 5u);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(object->Invoke(kDispidOnEndPage, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(HeldBy(page), 0u);
  page->Release();
}
