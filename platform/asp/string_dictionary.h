// A read-only collection of named texts as the page sees Request.QueryString, Form, Cookies and
// ServerVariables: names without regard to case, a name may come more than once (its values are
// joined with ", " as one text), Count, Key(n) and Item(n) by position from 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/asp/automation_object.h"
#include "platform/asp/page_objects.h"

namespace zemra::asp {

using NamedTexts = std::vector<std::pair<std::string, std::string>>;

class StringDictionary final : public AutomationObject<IRequestDictionary> {
 public:
  explicit StringDictionary(const NamedTexts& entries);
  // The fields of a form or query string ("a=1&b=%20x+y", %XX and + decoded), at most `maxFields`
  // of them; *tooMany (when given) tells whether the text held more, which were left out.
  static StringDictionary* FromUrlEncoded(std::string text, size_t maxFields, bool* tooMany);
  // The values of `name` joined with ", ", or nothing when absent.
  bool Find(const std::string& name, std::string* value) const;

  STDMETHODIMP get_Item(VARIANT var, VARIANT* result) override;
  STDMETHODIMP get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
  STDMETHODIMP get_Count(int* count) override;
  STDMETHODIMP get_Key(VARIANT key, VARIANT* result) override;

 protected:
  HRESULT Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) override;

 private:
  // One name and its value, back to back in m_text, the entries one after the other: a form of a
  // million tiny fields costs eight bytes a field and its text, not two strings a field.
  struct Entry {
    uint32_t at;          // where the name starts in m_text; the value follows it up to the next entry
    uint32_t nameLength;
  };
  StringDictionary();
  void Add(std::string_view name, std::string_view value);
  // Sorts the lookup index and lists the distinct names, once every entry is in.
  void Index();
  std::string_view Name(size_t i) const { return std::string_view(m_text).substr(m_entries[i].at, m_entries[i].nameLength); }
  std::string_view Value(size_t i) const;
  // The value of the name that the entry at `first` (of m_byName) begins, its duplicates joined.
  std::string JoinedValues(size_t first) const;

  std::string m_text;
  std::vector<Entry> m_entries;       // in the order sent
  std::vector<uint32_t> m_byName;     // entries ordered by name without regard to case, then as sent
  std::vector<uint32_t> m_names;      // for each distinct name, its first entry, in order of appearance
};

// The number of fields of a form or query string sent in pieces, counted as StringDictionary reads
// them: the non-empty runs between "&".
class FormFieldCounter {
 public:
  // Feeds the next bytes; returns the fields begun so far.
  uint64_t Add(const char* data, size_t length);

 private:
  uint64_t m_fields = 0;
  bool m_inField = false;
};

// Splits "a=1&b=%20x+y" into named texts, decoding %XX and + (as a form or query string is sent).
NamedTexts ParseUrlEncoded(const std::string& text);
// Returns true when a Content-Type names a url-encoded form (its parameters aside).
bool IsUrlEncodedForm(const std::string& contentType);
// Splits a Cookie header "a=1; b=2" into named texts (values %-decoded).
NamedTexts ParseCookieHeader(const std::string& header);
// %XX encoding of every byte but letters, digits and "-_.~"; a blank becomes "+" when `plus`.
std::string UrlEncode(const std::string& text, bool plus);

}  // namespace zemra::asp
