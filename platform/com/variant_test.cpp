/*
 * These tests drive the variant conversions, deep copying, strings and byte arrays through their
 * public functions and compare result codes and contents. CComVariant holds most values, so its
 * destructor frees them even when an assertion leaves a test early. Conversions run both into a
 * second variant and in place through ChangeType, which passes the same variant as source and
 * target. The ownership test compares the count of outstanding strings before and after a scope.
 */
#include "platform/com/variant.h"

#include <gtest/gtest.h>

#include <string>

namespace zemra::com {

namespace {

CComVariant Text(const char16_t* s) { return CComVariant(s); }

// Reads bstrVal without checking the type, so the tests assert a successful conversion to VT_BSTR
// first.
std::u16string AsText(const VARIANT& v) { return std::u16string(v.bstrVal, SysStringLen(v.bstrVal)); }

}  // namespace

struct ToIntCase {
  const char16_t* text;
  VARTYPE vt;
  HRESULT hr;
  // Compared only when the conversion returns S_OK; the failing rows just carry 0.
  long value;
};

TEST(VariantChangeType, TextToIntegers) {
  const ToIntCase cases[] = {
      {u"42", VT_I4, S_OK, 42},          {u"  -7 ", VT_I4, S_OK, -7},
      {u"2.5", VT_I4, S_OK, 2},          {u"3.5", VT_I4, S_OK, 4},  // rounding to even
      {u"2147483647", VT_I4, S_OK, 2147483647},
      {u"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
      {u"32768", VT_I2, DISP_E_OVERFLOW, 0},
      {u"-32768", VT_I2, S_OK, -32768},
      {u"12abc", VT_INT, DISP_E_TYPEMISMATCH, 0},
      {u"", VT_INT, DISP_E_TYPEMISMATCH, 0},
      {u"1e3", VT_INT, S_OK, 1000},
  };
  for (const auto& c : cases) {
    CComVariant src = Text(c.text);
    CComVariant dst;
    HRESULT hr = VariantChangeType(&dst, &src, 0, c.vt);
    EXPECT_EQ(hr, c.hr) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    if (hr == S_OK) {
      EXPECT_EQ(dst.vt, c.vt);
      // The member read must match the type: for -32768 as VT_I2, lVal would show 32768 on a
      // little-endian machine, as the upper bytes are zero.
      long got = c.vt == VT_I2 ? dst.iVal : c.vt == VT_I4 ? dst.lVal : dst.intVal;
      EXPECT_EQ(got, c.value);
    }
  }
}

TEST(VariantChangeType, ScalarsToText) {
  CComVariant v;
  v.vt = VT_I4;
  v.lVal = -12;
  ASSERT_EQ(v.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(AsText(v), u"-12");

  CComVariant b;
  b.vt = VT_BOOL;
  b.boolVal = VARIANT_TRUE;
  CComVariant out;
  ASSERT_EQ(VariantChangeType(&out, &b, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
  EXPECT_EQ(AsText(out), u"True");
  // out still holds "True" here, so this call also replaces a string that the target owns.
  ASSERT_EQ(VariantChangeType(&out, &b, 0, VT_BSTR), S_OK);
  EXPECT_EQ(AsText(out), u"-1");

  CComVariant d;
  d.vt = VT_R8;
  d.dblVal = 12.5;
  ASSERT_EQ(d.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(AsText(d), u"12.5");

  CComVariant empty;
  ASSERT_EQ(empty.ChangeType(VT_BSTR), S_OK);
  EXPECT_EQ(SysStringLen(empty.bstrVal), 0u);
}

TEST(VariantChangeType, NullAndBooleansAndReferences) {
  CComVariant null;
  null.vt = VT_NULL;
  CComVariant out;
  // Failure leaves out as it was, still empty for the calls that follow.
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(VariantChangeType(&out, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);

  CComVariant t = Text(u"false");
  ASSERT_EQ(VariantChangeType(&out, &t, 0, VT_BOOL), S_OK);
  EXPECT_EQ(out.boolVal, VARIANT_FALSE);
  CComVariant n = Text(u"5");
  ASSERT_EQ(VariantChangeType(&out, &n, 0, VT_BOOL), S_OK);
  // A nonzero number becomes VARIANT_TRUE, not the number itself.
  EXPECT_EQ(out.boolVal, VARIANT_TRUE);

  LONG target = 77;
  // A plain VARIANT is enough, since a reference to a local owns nothing to clear.
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &target;
  ASSERT_EQ(VariantChangeType(&out, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(AsText(out), u"77");
}

TEST(Variant, CopyIsDeepAndClearFrees) {
  // Taking the count first makes the test independent of strings held elsewhere; the inner scope
  // makes both destructors run before the second count.
  long before = SysOutstandingStrings();
  {
    CComVariant a = Text(u"abc");
    CComVariant b(a);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(AsText(b), u"abc");
  }
  EXPECT_EQ(SysOutstandingStrings(), before);
}

TEST(Bstr, KeepsLengthAndEmbeddedNul) {
  const char16_t text[] = {u'a', u'b', 0, u'c'};
  BSTR s = SysAllocStringLen(text, 4);
  EXPECT_EQ(SysStringLen(s), 4u);
  EXPECT_EQ(SysStringByteLen(s), 8u);
  // Index 4 lies past the counted length and reads the terminator that the allocation adds.
  EXPECT_EQ(s[4], 0);
  SysFreeString(s);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
}

TEST(SafeArray, HoldsBytes) {
  SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 3);
  ASSERT_NE(sa, nullptr);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
  // The access above holds a lock, so destruction is refused and the array stays usable for the
  // write below.
  EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
  static_cast<BYTE*>(data)[2] = 9;
  SafeArrayUnaccessData(sa);
  LONG ub = 0;
  // Dimensions count from 1 and the bound is inclusive: 0 + 3 - 1 = 2.
  SafeArrayGetUBound(sa, 1, &ub);
  EXPECT_EQ(ub, 2);
  EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

}  // namespace zemra::com
