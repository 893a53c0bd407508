// Secrets never reach a caller's error information, and what a component leaves there is what the
// caller reads, on Linux through the runtime and on Windows through the platform.
#include "frame/error_info.h"

#include <gtest/gtest.h>

#include <string>

#include "frame/text.h"
#include "platform/com/bstr.h"
#include "platform/com/error_info.h"

namespace zemra::frame {

TEST(MaskSecrets, ReplacesEveryOccurrenceOfEverySecret) {
  const std::string pwd = "s3cret", other = "*", empty;
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"login s3cret refused", "login **** refused"},
      {"s3crets3cret and s3cret", "**** and ****"},
      {"no secret here", "no secret here"},
      {"a * b", "a **** b"},
      {"s3cret*", "****"},  // one secret's mask is not masked again by another
  };
  for (const auto& c : cases) EXPECT_EQ(c.masked, MaskSecrets(c.text, {&pwd, &other, &empty, nullptr})) << c.text;
}

}  // namespace zemra::frame

namespace zemra::frame {

// What a component leaves is what its caller reads through the platform's GetErrorInfo: the
// source, "step: detail" with the secret masked, and the kind as the help context.
TEST(SetFailureInfo, LeavesSourceDescriptionAndKindForTheCaller) {
  const std::string pwd = "hunter2";
  SetFailureInfo("ZEMRA.Test", "opening the product database failed", "login hunter2 refused",
                 FailureKind::kCannotConnect, {&pwd});
  IErrorInfo* info = nullptr;
  ASSERT_EQ(S_OK, GetErrorInfo(0, &info));
  ASSERT_NE(nullptr, info);
  BSTR source = nullptr, description = nullptr;
  DWORD context = 0;
  EXPECT_EQ(S_OK, info->GetSource(&source));
  EXPECT_EQ(S_OK, info->GetDescription(&description));
  EXPECT_EQ(S_OK, info->GetHelpContext(&context));
  EXPECT_EQ("ZEMRA.Test", ToNarrow(source));
  EXPECT_EQ("opening the product database failed: login **** refused", ToNarrow(description));
  EXPECT_EQ(static_cast<DWORD>(FailureKind::kCannotConnect), context);
  SysFreeString(source);
  SysFreeString(description);
  info->Release();

  // A cleared thread has none; a step without detail is the step alone.
  SetFailureInfo("ZEMRA.Test", "no project 7", "", FailureKind::kNothingFound);
  ClearFailureInfo();
  info = nullptr;
  EXPECT_EQ(S_FALSE, GetErrorInfo(0, &info));
  EXPECT_EQ(nullptr, info);
}

}  // namespace zemra::frame
