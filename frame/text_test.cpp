#include "frame/text.h"

#include <gtest/gtest.h>

#include "platform/com/bstr.h"

namespace zemra::frame {

using zemra::com::CComBSTR;

namespace {

std::u16string Wide(BSTR s) { return std::u16string(s, SysStringLen(s)); }

}  // namespace

TEST(ToNarrow, CutsAtNulAndEncodesUtf8) {
  EXPECT_EQ(ToNarrow(nullptr), "");
  CComBSTR empty(u"");
  EXPECT_EQ(ToNarrow(empty), "");
  const char16_t withNul[] = {u'a', u'b', 0, u'c', u'd'};
  // The explicit length of 5 carries the NUL and the text after it into the BSTR.
  CComBSTR cut(std::u16string(withNul, 5));
  EXPECT_EQ(ToNarrow(cut), "ab");
  CComBSTR name(u"M\u00fcller \u20ac");
  EXPECT_EQ(ToNarrow(name), "M\xC3\xBCller \xE2\x82\xAC");
  const char16_t lone[] = {u'x', 0xD800, u'y'};
  CComBSTR surrogate(std::u16string(lone, 3));
  EXPECT_EQ(ToNarrow(surrogate), "x\xEF\xBF\xBDy");
}

TEST(ToNarrowWhole, KeepsEveryNulAndEncodesUtf8AroundThem) {
  EXPECT_EQ(ToNarrowWhole(nullptr), "");
  struct Case {
    std::u16string wide;
    std::string narrow;
  } cases[] = {
      {u"", ""},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {std::u16string(u"\0", 1), std::string("\0", 1)},
      {std::u16string(u"\u00fc\0\0\u20ac\0", 5), std::string("\xC3\xBC\0\0\xE2\x82\xAC\0", 8)},
  };
  for (const Case& c : cases) EXPECT_EQ(ToNarrowWhole(CComBSTR(c.wide)), c.narrow);
}

TEST(ToWideResult, DecodesUtf8AndKeepsStrayBytes) {
  struct Case {
    const char* narrow;
    std::u16string wide;
  };
  // The four-byte case lies above U+FFFF and so compares two UTF-16 units.
  const Case cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xE9", u"\u00e9"},  // a lone byte comes back as the code point of its value
      {"\x80", u"\u0080"},
      {"M\xC3\xBCller", u"M\u00fcller"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC0\xAF", u"\u00c0\u00af"},  // an overlong form is not decoded
  };
  for (const auto& c : cases) {
    BSTR w = ToWideResult(c.narrow);
    // Stops here on null, before Wide reads through the pointer.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Wide(w), c.wide) << c.narrow;
    SysFreeString(w);
  }
}

}  // namespace zemra::frame
