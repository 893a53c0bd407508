// The page hooks against a scripting context whose getters can fail: what is held afterwards.
#include <gtest/gtest.h>

#include <atomic>

#include "frame/page_context.h"

namespace {

using zemra::frame::PageContext;

// Drives PageContext with fake COM objects whose reference counts show what it holds. Counting
// supplies IUnknown and IDispatch for one interface, and its count starts at 1 for the owner.
// Context has five such fakes as members and hands each out with an AddRef, so anything above 1 is
// a reference still held elsewhere. Release lowers the count without deleting, because the fakes
// live inside a Context on the test's stack; that Context must therefore be declared before the
// PageContext using it.
template <class I>
class Counting : public I {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown || riid == IID_IDispatch || riid == m_iid ? this : nullptr;
    if (*ppv == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  explicit Counting(const IID& iid) : m_iid(iid) {}
  std::atomic<ULONG> refs{1};

 private:
  IID m_iid;
};

// IRequest declares methods beyond IDispatch, and they need bodies before the class can be
// instantiated. None of them is expected to matter here, so they return E_NOTIMPL.
class Request final : public Counting<IRequest> {
 public:
  Request() : Counting(IID_IRequest) {}
  STDMETHODIMP get_Item(BSTR, IDispatch**) override { return E_NOTIMPL; }
  STDMETHODIMP get_QueryString(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Form(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Body(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_ServerVariables(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_ClientCertificate(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Cookies(IRequestDictionary**) override { return E_NOTIMPL; }
  STDMETHODIMP get_TotalBytes(long*) override { return E_NOTIMPL; }
  STDMETHODIMP BinaryRead(VARIANT*, VARIANT*) override { return E_NOTIMPL; }
};

class Context final : public IScriptingContext {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    *ppv = riid == IID_IUnknown || riid == IID_IScriptingContext ? this : nullptr;
    if (*ppv == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
  STDMETHODIMP_(ULONG) Release() override { return --refs; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP get_Request(IRequest** out) override { return Give(&request, out); }
  STDMETHODIMP get_Response(IResponse** out) override { return Give(&response, out); }
  STDMETHODIMP get_Server(IServer** out) override { return Give(&server, out); }
  // Only this getter can fail. The other four still succeed, so whatever was fetched before the
  // failure has to be given back by PageContext.
  STDMETHODIMP get_Session(ISessionObject** out) override {
    if (sessionFails) return E_ACCESSDENIED;
    return Give(&session, out);
  }
  STDMETHODIMP get_Application(IApplicationObject** out) override { return Give(&application, out); }

  // Takes off the five starting counts. With one reference held on each fake the sum is 10 and the
  // result 5; with none it is 0. The arithmetic is unsigned, so a single release too many gives 4
  // - 5 = 4294967295 and fails the comparison instead of passing as 0.
  ULONG Held() const {
    return request.refs + response.refs + server.refs + session.refs + application.refs - 5;
  }
  std::atomic<ULONG> refs{1};
  bool sessionFails = false;
  Request request;
  Counting<IResponse> response{IID_IResponse};
  Counting<IServer> server{IID_IServer};
  Counting<ISessionObject> session{IID_ISessionObject};
  Counting<IApplicationObject> application{IID_IApplicationObject};

 private:
  template <class I, class T>
  HRESULT Give(T* object, I** out) {
    // By COM's rule an out pointer carries a reference that the receiver must release; this is the
    // one Held counts.
    object->AddRef();
    *out = object;
    return S_OK;
  }
};

TEST(PageContext, StartHoldsAllFiveAndEndReleasesThem) {
  Context context;
  PageContext page;
  // The refused null context must leave the page usable, as the same object is started next.
  EXPECT_EQ(page.Start(nullptr), E_POINTER);
  ASSERT_EQ(page.Start(&context), S_OK);
  EXPECT_TRUE(page.Started());
  EXPECT_EQ(context.Held(), 5u);
  EXPECT_EQ(context.refs, 1u);  // the scripting context itself is not kept
  page.End();
  EXPECT_FALSE(page.Started());
  EXPECT_EQ(context.Held(), 0u);
  // A second End must release nothing: another round would take the counts below their starting 1
  // and make Held wrap.
  page.End();
  EXPECT_EQ(context.Held(), 0u);
}

TEST(PageContext, AFailingGetterLeavesNothingHeld) {
  Context context;
  context.sessionFails = true;
  PageContext page;
  EXPECT_EQ(page.Start(&context), E_ACCESSDENIED);
  EXPECT_FALSE(page.Started());
  // Covers the partly finished start: references taken before the session getter failed are back
  // too.
  EXPECT_EQ(context.Held(), 0u);
  EXPECT_EQ(context.refs, 1u);
}

}  // namespace
