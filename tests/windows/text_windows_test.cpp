// The text conversions with the process's ANSI code page: cut at NUL or kept whole, null and empty
// texts, and for code page 1252 (what Wine and a western Windows give) the letters at 0x80-0x9F both
// ways.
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

TEST(AnsiCodePage, Windows1252BothWays) {
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP();
  struct Case {
    const char* narrow;
    const wchar_t* wide;
  };
  const Case cases[] = {
      {"abc", L"abc"},
      {"M\xFCller", L"M\u00fcller"},
      {"\xE9", L"\u00e9"},
      {"\x80", L"\u20ac"},  // the euro sign of the code page, not the control character U+0080
      {"\x93quoted\x94", L"\u201cquoted\u201d"},
  };
  for (const auto& c : cases) {
    BSTR w = ToWideResult(c.narrow);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Wide(w), c.wide) << c.narrow;
    EXPECT_EQ(ToNarrow(w), c.narrow);
    SysFreeString(w);
  }
  // A character the code page cannot show is replaced as the platform's converter does it.
  Bstr cyrillic(L"\u0416", 1);
  EXPECT_EQ(ToNarrow(cyrillic.text), "?");
}

}  // namespace
