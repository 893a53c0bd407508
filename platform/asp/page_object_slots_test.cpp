// The early-bound slots of the page host's own page objects: a component holding the web server's
// interface gets through the vtable what a script gets by name (arguments in order, puts, texts,
// numbers, a member's own failure).
#include <gtest/gtest.h>

#include "platform/asp/script_response.h"
#include "platform/asp/script_server.h"
#include "platform/asp/script_state_objects.h"
#include "platform/com/bstr.h"

namespace {

using zemra::asp::ApplicationState;
using zemra::asp::ScriptApplication;
using zemra::asp::ScriptResponse;
using zemra::asp::ScriptServer;
using zemra::asp::ScriptSession;
using zemra::asp::ServerHooks;
using zemra::asp::SessionStore;
using zemra::com::CComBSTR;
using zemra::com::CComVariant;

// Drives the concrete page objects through their IResponse, IServer, ISessionObject and
// IApplicationObject pointers, so a call runs through slot, name lookup, Invoke and member in
// turn. Values are put and read back, and failures are compared as HRESULTs. Texts returned
// through a raw BSTR are freed by the test, and each object is released once its checks are done.
std::u16string Text(BSTR b) { return b == nullptr ? std::u16string() : std::u16string(b, SysStringLen(b)); }

// Keeps two pointers to one object: response for the slots, and object for TakeOutput, which
// IResponse lacks.
TEST(PageObjectSlots, ResponseThroughTheVtable) {
  auto* object = new ScriptResponse([] {});
  IResponse* response = object;
  CComBSTR type(OLESTR("text/plain"));
  EXPECT_EQ(response->put_ContentType(type), S_OK);
  BSTR got = nullptr;
  ASSERT_EQ(response->get_ContentType(&got), S_OK);
  EXPECT_EQ(Text(got), u"text/plain");
  SysFreeString(got);
  CComBSTR name(OLESTR("X-One")), value(OLESTR("1"));
  EXPECT_EQ(response->AddHeader(name, value), S_OK);
  EXPECT_EQ(response->Write(CComVariant(OLESTR("a"))), S_OK);
  EXPECT_EQ(response->Write(CComVariant(OLESTR("b"))), S_OK);
  VARIANT_BOOL buffering = VARIANT_FALSE;
  // buffering starts as VARIANT_FALSE, so reading VARIANT_TRUE proves that the slot wrote it.
  EXPECT_EQ(response->get_Buffer(&buffering), S_OK);
  EXPECT_EQ(buffering, VARIANT_TRUE);
  // The member's own refusal comes back as its code.
  CComBSTR bad(OLESTR("text/html; x"));
  EXPECT_EQ(response->put_ContentType(bad), E_INVALIDARG);
  // A member this host does not have.
  CComBSTR pics(OLESTR("x"));
  EXPECT_EQ(response->Pics(pics), DISP_E_UNKNOWNNAME);
  // Has to come before Release, since object and response are the same object.
  zemra::asp::ResponseOutput out = object->TakeOutput();
  EXPECT_EQ(out.body, "ab");
  // One header only: the content type set earlier is not in this list.
  ASSERT_EQ(out.headers.size(), 1u);
  EXPECT_EQ(out.headers[0].first, "X-One");
  EXPECT_EQ(out.headers[0].second, "1");
  response->Release();
}

TEST(PageObjectSlots, ServerThroughTheVtable) {
  long timeout = 90;
  ServerHooks hooks;
  // The hooks capture timeout by reference, so it has to outlive the server.
  hooks.scriptTimeout = [&] { return timeout; };
  hooks.setScriptTimeout = [&](long t) { timeout = t; };
  IServer* server = new ScriptServer(hooks);
  CComBSTR in(OLESTR("<a&b>"));
  BSTR encoded = nullptr;
  ASSERT_EQ(server->HTMLEncode(in, &encoded), S_OK);
  EXPECT_EQ(Text(encoded), u"&lt;a&amp;b&gt;");
  SysFreeString(encoded);
  LONG seconds = 0;
  EXPECT_EQ(server->put_ScriptTimeout(30), S_OK);
  EXPECT_EQ(server->get_ScriptTimeout(&seconds), S_OK);
  // Reading 30 rather than the initial 90 shows that the put took effect.
  EXPECT_EQ(seconds, 30);
  // A non-null marker that is not dereferenced: the last check passes only if the slot resets its
  // out-parameter.
  IDispatch* made = reinterpret_cast<IDispatch*>(1);
  CComBSTR progId(OLESTR("No.SuchClass"));
  EXPECT_TRUE(FAILED(server->CreateObject(progId, &made)));
  EXPECT_EQ(made, nullptr);
  server->Release();
}

TEST(PageObjectSlots, SessionAndApplicationValues) {
  // Room for 10 sessions with a time-out of 20 minutes, so the 5 read back below cannot be the
  // store's default. The session gets a pointer to the store, which therefore has to outlive it.
  SessionStore store(10, 20);
  ISessionObject* session = new ScriptSession(&store, "", "S", [](const std::string&) {});
  CComBSTR name(OLESTR("colour"));
  EXPECT_EQ(session->put_Value(name, CComVariant(OLESTR("blue"))), S_OK);
  CComVariant value;
  ASSERT_EQ(session->get_Value(name, &value), S_OK);
  ASSERT_EQ(value.vt, VT_BSTR);
  EXPECT_EQ(Text(value.bstrVal), u"blue");
  EXPECT_EQ(session->put_Timeout(5), S_OK);
  LONG minutes = 0;
  EXPECT_EQ(session->get_Timeout(&minutes), S_OK);
  EXPECT_EQ(minutes, 5);
  session->Release();

  ApplicationState state;
  IApplicationObject* application = new ScriptApplication(&state, [] { return false; });
  EXPECT_EQ(application->Lock(), S_OK);
  // The cast picks a LONG, so the variant is VT_I4 and the type check below can be exact.
  EXPECT_EQ(application->put_Value(name, CComVariant(static_cast<LONG>(7))), S_OK);
  EXPECT_EQ(application->UnLock(), S_OK);
  CComVariant number;
  ASSERT_EQ(application->get_Value(name, &number), S_OK);
  EXPECT_EQ(number.vt, VT_I4);
  EXPECT_EQ(number.lVal, 7);
  application->Release();
}

}  // namespace
