// The page hooks against the in-memory scripting context: what is held, and what is released.
#include "frame/page_context.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/asp/memory_context.h"
#include "platform/asp/script_context.h"
#include "platform/asp/script_server.h"

namespace zemra::frame {

namespace {

using zemra::asp::MemoryRequest;
using zemra::asp::MemoryScriptingContext;
using zemra::asp::PageGetter;

// Every page object's count beyond the context's own reference.
struct Held {
  ULONG request, response, server, session, application;
};

Held Extra(MemoryScriptingContext* c) {
  return {c->Request()->RefCount() - 1, c->Response()->RefCount() - 1, c->Server()->RefCount() - 1,
          c->Session()->RefCount() - 1, c->Application()->RefCount() - 1};
}

}  // namespace

TEST(PageContext, StartHoldsOneReferenceToEachAndEndReleasesThem) {
  auto* context = new MemoryScriptingContext;
  {
    PageContext page;
    ASSERT_EQ(page.Start(context), S_OK);
    EXPECT_TRUE(page.Started());
    Held h = Extra(context);
    EXPECT_EQ(h.request + h.response + h.server + h.session + h.application, 5u);
    EXPECT_EQ(context->RefCount(), 1u);  // the scripting context itself is not kept
    page.End();
    EXPECT_FALSE(page.Started());
    h = Extra(context);
    EXPECT_EQ(h.request + h.response + h.server + h.session + h.application, 0u);
    page.End();  // a second end does nothing
    ASSERT_EQ(page.Start(context), S_OK);
    ASSERT_EQ(page.Start(context), S_OK);  // a second start replaces what the first took
    h = Extra(context);
    EXPECT_EQ(h.request + h.response + h.server + h.session + h.application, 5u);
    EXPECT_EQ(page.Request(), context->Request());
  }  // destroying the holder drops what it still holds
  Held h = Extra(context);
  EXPECT_EQ(h.request + h.response + h.server + h.session + h.application, 0u);
  context->Release();
}

TEST(PageContext, NullAndFailingGettersLeaveNothingHeld) {
  PageContext page;
  EXPECT_EQ(page.Start(nullptr), E_POINTER);
  for (PageGetter g : {PageGetter::kRequest, PageGetter::kResponse, PageGetter::kServer, PageGetter::kSession,
                       PageGetter::kApplication}) {
    auto* context = new MemoryScriptingContext;
    const HRESULT failure = static_cast<HRESULT>(0x80004005 + static_cast<int>(g));
    context->FailGetter(g, failure);
    EXPECT_EQ(page.Start(context), failure);
    EXPECT_FALSE(page.Started());
    EXPECT_EQ(page.Request(), nullptr);
    Held h = Extra(context);
    EXPECT_EQ(h.request + h.response + h.server + h.session + h.application, 0u);
    EXPECT_EQ(context->RefCount(), 1u);
    context->Release();
  }
}

TEST(PageContext, AnObjectThatIsNoScriptingContextIsRefused) {
  auto* request = new MemoryRequest;
  PageContext page;
  EXPECT_EQ(page.Start(request), E_NOINTERFACE);
  EXPECT_EQ(request->RefCount(), 1u);
  request->Release();
}

// The page's deadline comes from the Server object's ScriptTimeout, read at each call and counted
// from Start; a Server object without the property, or no page at all, gives none.
TEST(PageContext, ScriptDeadlineFollowsTheServersScriptTimeout) {
  using std::chrono::seconds;
  using std::chrono::steady_clock;
  long timeout = 5;
  zemra::asp::ServerHooks hooks;
  hooks.scriptTimeout = [&] { return timeout; };
  CComPtr<zemra::asp::ScriptServer> server;
  server.Attach(new zemra::asp::ScriptServer(hooks));
  CComPtr<MemoryScriptingContext> memory;
  memory.Attach(new MemoryScriptingContext);
  CComPtr<zemra::asp::ScriptContext> context;
  context.Attach(new zemra::asp::ScriptContext(memory->Request(), memory->Response(), server, memory->Session(),
                                               memory->Application()));
  PageContext page;
  EXPECT_FALSE(page.ScriptDeadline().has_value());
  const auto before = steady_clock::now();
  ASSERT_EQ(page.Start(context), S_OK);
  const auto after = steady_clock::now();
  const auto first = page.ScriptDeadline();
  ASSERT_TRUE(first.has_value());
  EXPECT_GE(*first, before + seconds(5));
  EXPECT_LE(*first, after + seconds(5));
  timeout = 30;  // the script moved its time-out after the component started
  EXPECT_EQ(page.ScriptDeadline(), *first + seconds(25));
  page.End();
  EXPECT_FALSE(page.ScriptDeadline().has_value());

  ASSERT_EQ(page.Start(memory), S_OK);  // a Server object that has no ScriptTimeout
  EXPECT_FALSE(page.ScriptDeadline().has_value());
}

}  // namespace zemra::frame
