// The page hooks against a scripting context built from the SDK's declaration of the web server's
// interfaces, whose getters can fail: what is held afterwards.
#include <gtest/gtest.h>

#include "frame/page_context.h"
#include "sdk_context_probe.h"

namespace {

using zemra::frame::PageContext;

TEST(PageContext, StartHoldsAllFiveAndEndReleasesThem) {
  SdkContextProbe context;
  PageContext page;
  EXPECT_EQ(page.Start(nullptr), E_POINTER);
  ASSERT_EQ(page.Start(context.Context()), S_OK);
  EXPECT_TRUE(page.Started());
  EXPECT_NE(page.Request(), nullptr);
  EXPECT_EQ(context.HeldPageObjects(), 5u);
  EXPECT_EQ(context.ContextHeld(), 0u);  // the scripting context itself is not kept
  page.End();
  EXPECT_FALSE(page.Started());
  EXPECT_EQ(context.HeldPageObjects(), 0u);
  page.End();
  EXPECT_EQ(context.HeldPageObjects(), 0u);
}

TEST(PageContext, AFailingGetterLeavesNothingHeld) {
  SdkContextProbe context;
  context.FailGetter(L"Session", E_ACCESSDENIED);
  PageContext page;
  EXPECT_EQ(page.Start(context.Context()), E_ACCESSDENIED);
  EXPECT_FALSE(page.Started());
  EXPECT_EQ(context.HeldPageObjects(), 0u);
  EXPECT_EQ(context.ContextHeld(), 0u);
}

}  // namespace
