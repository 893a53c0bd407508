// The text conversions on Windows: cut at NUL or kept whole, null and empty texts, UTF-8 both ways
// for Latin, Cyrillic, CJK and emoji, and narrow text that is not UTF-8 read through the ANSI code
// page.
#include <gtest/gtest.h>

#include "frame/text.h"

namespace {

using zemra::frame::ToNarrow;
using zemra::frame::ToNarrowWhole;
using zemra::frame::ToWideResult;

struct Bstr {
  explicit Bstr(const wchar_t* text, UINT length) : text(SysAllocStringLen(text, length)) {}
  ~Bstr() { SysFreeString(text); }
  BSTR text;
};

std::wstring Wide(BSTR s) { return std::wstring(s, SysStringLen(s)); }

TEST(ToNarrow, NullEmptyAndCutAtNul) {
  EXPECT_EQ(ToNarrow(nullptr), "");
  Bstr empty(L"", 0);
  EXPECT_EQ(ToNarrow(empty.text), "");
  const wchar_t withNul[] = {L'a', L'b', 0, L'c', L'd'};
  Bstr cut(withNul, 5);
  EXPECT_EQ(ToNarrow(cut.text), "ab");
  EXPECT_EQ(ToNarrowWhole(cut.text), std::string("ab\0cd", 5));
  EXPECT_EQ(ToNarrowWhole(empty.text), "");
  EXPECT_EQ(ToNarrowWhole(nullptr), "");
}

TEST(ToWideResult, EmptyIsAnEmptyStringNotNull) {
  BSTR w = ToWideResult("");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(SysStringLen(w), 0u);
  SysFreeString(w);
}

TEST(NarrowText, Utf8BothWays) {
  struct Case {
    const char* narrow;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"abc", L"abc"},
      {"R\xC3\xA9sum\xC3\xA9", L"R\u00e9sum\u00e9"},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", L"\u041f\u0440\u0438\u0432\u0435\u0442"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", L"\u65e5\u672c"},
      {"\xF0\x9F\x98\x80", L"\U0001F600"},
      {"\xE2\x82\xAC", L"\u20ac"},
  };
  for (const auto& c : cases) {
    BSTR w = ToWideResult(c.narrow);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Wide(w), c.wide) << c.narrow;
    EXPECT_EQ(ToNarrow(w), c.narrow);
    SysFreeString(w);
  }
  // An unpaired surrogate becomes U+FFFD, as on Linux.
  const wchar_t lone[] = {L'a', 0xD800, L'b'};
  Bstr unpaired(lone, 3);
  EXPECT_EQ(ToNarrow(unpaired.text), "a\xEF\xBF\xBD" "b");
}

// Text that is not valid UTF-8 came in the ANSI code page: code page 1252 is what Wine and a
// western Windows give, with its letters at 0x80-0x9F.
TEST(NarrowText, NotUtf8IsReadThroughTheAnsiCodePage) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP();
  struct Case {
    const char* narrow;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"M\xFCller", L"M\u00fcller"},
      {"\xE9", L"\u00e9"},
      {"\x80", L"\u20ac"},  // the euro sign of the code page, not the control character U+0080
      {"\x93quoted\x94", L"\u201cquoted\u201d"},
      {"caf\xC3", L"caf\u00c3"},  // a UTF-8 sequence cut short
  };
  for (const auto& c : cases) {
    BSTR w = ToWideResult(c.narrow);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Wide(w), c.wide) << c.narrow;
    SysFreeString(w);
  }
}

}  // namespace
