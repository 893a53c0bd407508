// The page hooks against the in-memory scripting context: what is held, and what is released.
#include "frame/page_context.h"

#include <gtest/gtest.h>

#include "platform/asp/memory_context.h"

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

}  // namespace zemra::frame
