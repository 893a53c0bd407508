// The request collections read from url-encoded text: names in order of first appearance, values of
// a repeated name joined, lookups without regard to case, the field limit, and the streamed field
// count agreeing with what the collection reads.
#include "platform/asp/string_dictionary.h"

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/com/variant.h"

namespace zemra::asp {

namespace {

using zemra::com::CComVariant;

std::string Text(const VARIANT& v) {
  if (v.vt != VT_BSTR || v.bstrVal == nullptr) return "<none>";
  std::string out;
  for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) out.push_back(static_cast<char>(v.bstrVal[i]));
  return out;
}

std::string ItemOf(StringDictionary* d, const VARIANT& key) {
  CComVariant result;
  // EXPECT, since gtest's ASSERT macros return without a value and so need a void function.
  EXPECT_EQ(d->get_Item(key, &result), S_OK);
  return Text(result);
}

TEST(StringDictionary, ReadsAFormInOrderWithRepeatedNamesJoined) {
  // Starts as true so that the check below proves the call wrote false.
  bool tooMany = true;
  // Five fields give three names: b and B join to "2, two", A and a to "1, A x" (%41 is A), and c
  // without "=" has an empty value.
  StringDictionary* d = StringDictionary::FromUrlEncoded("b=2&A=1&&a=%41+x&c&B=two", 100, &tooMany);
  EXPECT_FALSE(tooMany);
  int count = 0;
  ASSERT_EQ(d->get_Count(&count), S_OK);
  EXPECT_EQ(count, 3);
  const char* keys[] = {"b", "A", "c"};
  const char* values[] = {"2, two", "1, A x", ""};
  for (int i = 1; i <= 3; ++i) {
    CComVariant index(static_cast<long>(i)), key;
    ASSERT_EQ(d->get_Key(index, &key), S_OK);
    EXPECT_EQ(Text(key), keys[i - 1]);
    EXPECT_EQ(ItemOf(d, index), values[i - 1]);
  }
  std::string value;
  EXPECT_TRUE(d->Find("B", &value));
  EXPECT_EQ(value, "2, two");
  EXPECT_FALSE(d->Find("d", &value));
  // The empty run in "&&" made no entry under an empty name.
  EXPECT_FALSE(d->Find("", &value));
  d->Release();
}

TEST(StringDictionary, TakesAtMostTheLimitOfFields) {
  bool tooMany = false;
  StringDictionary* d = StringDictionary::FromUrlEncoded("a&b&&c&", 3, &tooMany);
  EXPECT_FALSE(tooMany);  // three fields: empty runs are none
  d->Release();
  d = StringDictionary::FromUrlEncoded("a&b&c&d", 3, &tooMany);
  EXPECT_TRUE(tooMany);
  int count = 0;
  d->get_Count(&count);
  EXPECT_EQ(count, 3);
  d->Release();
}

TEST(FormFieldCounter, CountsWhatTheCollectionReadsHoweverTheTextIsCut) {
  for (const std::string text : {"", "&&", "a", "a&b", "&a&&b=1&", "x=1&y=%26&z"}) {
    const uint64_t fields = ParseUrlEncoded(text).size();
    // Cuts at both ends give an empty piece. A cut inside "x=1" must not count that field twice,
    // and the second Add returns the total over both pieces.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
      FormFieldCounter counter;
      counter.Add(text.data(), cut);
      EXPECT_EQ(counter.Add(text.data() + cut, text.size() - cut), fields) << text << " cut at " << cut;
    }
  }
}

TEST(IsUrlEncodedForm, NamesTheFormTypeWhateverItsParameters) {
  EXPECT_TRUE(IsUrlEncodedForm("application/x-www-form-urlencoded"));
  EXPECT_TRUE(IsUrlEncodedForm("Application/X-WWW-Form-UrlEncoded ; charset=UTF-8"));
  EXPECT_FALSE(IsUrlEncodedForm("multipart/form-data; boundary=x"));
  EXPECT_FALSE(IsUrlEncodedForm(""));
}

}  // namespace

}  // namespace zemra::asp
