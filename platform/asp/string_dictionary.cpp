// Named texts for the request collections.
#include "platform/asp/string_dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/com/hex_digit.h"

namespace zemra::asp {

namespace {

using zemra::com::HexValue;

// Folds A to Z only and ignores the locale, so the bytes of UTF-8 letters stay as they are.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// <0, 0, >0 as `a` sorts before, with or after `b`, letters compared without regard to ASCII case.
int CompareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // Compared as unsigned, bytes above 127 sort after ASCII whether or not plain char is signed.
    const unsigned char x = static_cast<unsigned char>(FoldAscii(a[i]));
    const unsigned char y = static_cast<unsigned char>(FoldAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter text comes first: "ab" sorts before "ABC".
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Decodes text[from, to) (%XX, and + as a blank when `plus`) to text[*out, ...): the decoded form is
// never longer, so it may overwrite the text it comes from (*out <= from).
void DecodeInPlace(std::string& text, size_t from, size_t to, bool plus, size_t* out) {
  // Each byte is read before *out is written, and *out never passes i, so no unread byte is
  // overwritten.
  for (size_t i = from; i < to; ++i) {
    char c = text[i];
    if (c == '+' && plus) {
      c = ' ';
    } else if (c == '%' && i + 2 < to && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A. An escape that is cut short or has a non-hex
      // digit, such as "%4" at the end, is kept literally.
      c = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    }
    text[(*out)++] = c;
  }
}

// Appends `s` decoded.
void DecodeInto(std::string_view s, bool plus, std::string* out) {
  std::string copy(s);
  size_t end = 0;
  DecodeInPlace(copy, 0, copy.size(), plus, &end);
  out->append(copy, 0, end);
}

std::string Decode(std::string_view s, bool plus) {
  std::string out;
  DecodeInto(s, plus, &out);
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  // A text of blanks only ends here, so the search from the end below is sure to find something.
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// Calls `field(name, value)` with the raw texts of each field of "a=1&b=2", in order, for at most
// `maxFields` fields; returns false when the text held more.
template <typename Field>
bool ForEachField(std::string_view text, size_t maxFields, Field field) {
  size_t count = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t amp = text.find('&', start);
    if (amp == std::string_view::npos) amp = text.size();
    const std::string_view pair = text.substr(start, amp - start);
    start = amp + 1;
    // Empty stretches don't count as fields: "a=1&&b=2" holds two. FormFieldCounter follows the
    // same rule, and FromUrlEncoded relies on the two agreeing.
    if (pair.empty()) continue;
    // With a maximum of 2, the third non-empty field returns false before `field` is called for
    // it.
    if (count++ == maxFields) return false;
    const size_t eq = pair.find('=');
    // The split is at the first '=', so "a=b=c" is the name "a" with the value "b=c". A field
    // without '=' is a name with an empty value.
    if (eq == std::string_view::npos) field(pair, std::string_view());
    else field(pair.substr(0, eq), pair.substr(eq + 1));
  }
  return true;
}

}  // namespace

// The ids 1 and 2 are the literals that Call switches on and that get_Key passes.
StringDictionary::StringDictionary()
    : AutomationObject(IID_IRequestDictionary, {{"Item", DISPID_VALUE, MemberKind::kProperty},
                                                {"Count", 1, MemberKind::kProperty},
                                                {"Key", 2, MemberKind::kProperty}}) {}

StringDictionary::StringDictionary(const NamedTexts& entries) : StringDictionary() {
  for (const auto& [name, value] : entries) Add(name, value);
  // Add does not update the lookup lists, so Index must run after the last Add and before a
  // lookup.
  Index();
}

// Names and values end up back to back without separators, and an entry holds the start and the
// name's length. "a=1&b%20c=2" becomes the text "a1b c2" with the entries {0, 1} and {2, 3}.
// Offsets are 32-bit, which bounds the length of the text. When there are too many fields, the
// first `maxFields` are still kept.
StringDictionary* StringDictionary::FromUrlEncoded(std::string text, size_t maxFields, bool* tooMany) {
  auto* d = new StringDictionary();
  // The fields are counted first, so that the entries take one allocation of their exact size; the
  // text is decoded where it stands and kept as the names' and values' store.
  FormFieldCounter counter;
  const uint64_t fields = counter.Add(text.data(), text.size());
  if (tooMany != nullptr) *tooMany = fields > maxFields;
  d->m_entries.reserve(static_cast<size_t>(std::min<uint64_t>(fields, maxFields)));
  size_t out = 0;
  const char* base = text.data();
  // ForEachField reads the same buffer that is being overwritten. That works because the decoded
  // output never passes the field in hand, so the fields still to be read are intact, and because
  // the string is not resized before the loop ends.
  ForEachField(text, maxFields, [&](std::string_view name, std::string_view value) {
    Entry e{static_cast<uint32_t>(out), 0};
    const size_t nameAt = static_cast<size_t>(name.data() - base);
    DecodeInPlace(text, nameAt, nameAt + name.size(), true, &out);
    e.nameLength = static_cast<uint32_t>(out - e.at);
    // The value of a field without '=' is a view with no data pointer, from which no offset can be
    // computed.
    if (!value.empty()) {
      const size_t valueAt = static_cast<size_t>(value.data() - base);
      DecodeInPlace(text, valueAt, valueAt + value.size(), true, &out);
    }
    d->m_entries.push_back(e);
  });
  text.resize(out);
  // Entries store offsets and not pointers, so they stay right when the string moves.
  d->m_text = std::move(text);
  d->Index();
  return d;
}

// The value must follow its name directly and entries must be added in text order, because Value
// works out where a value ends from the start of the next entry.
void StringDictionary::Add(std::string_view name, std::string_view value) {
  m_entries.push_back({static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(name.size())});
  m_text.append(name);
  m_text.append(value);
}

std::string_view StringDictionary::Value(size_t i) const {
  const size_t start = m_entries[i].at + m_entries[i].nameLength;
  const size_t end = i + 1 < m_entries.size() ? m_entries[i + 1].at : m_text.size();
  return std::string_view(m_text).substr(start, end - start);
}

// Builds two lists of entry positions: m_byName has every entry sorted by folded name, for Find,
// and m_names has the first entry of each distinct name, for Count and Key. For "b=1&A=2&B=3"
// m_byName is {1, 0, 2} and m_names is {0, 1}, so Count is 2 and Key(1) is "b".
void StringDictionary::Index() {
  m_byName.resize(m_entries.size());
  for (size_t i = 0; i < m_byName.size(); ++i) m_byName[i] = static_cast<uint32_t>(i);
  // Ties go by position, which keeps the order sent without the extra buffer of a stable sort.
  std::sort(m_byName.begin(), m_byName.end(), [this](uint32_t a, uint32_t b) {
    const int order = CompareFolded(Name(a), Name(b));
    return order < 0 || (order == 0 && a < b);
  });
  m_names.clear();
  for (size_t i = 0; i < m_byName.size(); ++i) {
    if (i == 0 || CompareFolded(Name(m_byName[i - 1]), Name(m_byName[i])) != 0) m_names.push_back(m_byName[i]);
  }
  // The names were gathered alphabetically; sorting by position restores the order in which they
  // first appeared.
  std::sort(m_names.begin(), m_names.end());
  m_names.shrink_to_fit();
}

// The binary search depends on Index having sorted with the same comparison. It lands on the first
// entry of a run of equal names, which is where JoinedValues has to start. `value` is cleared
// before `name` is read, so the two must not be the same string.
bool StringDictionary::Find(const std::string& name, std::string* value) const {
  value->clear();
  auto it = std::lower_bound(m_byName.begin(), m_byName.end(), name, [this](uint32_t e, const std::string& key) {
    return CompareFolded(Name(e), key) < 0;
  });
  if (it == m_byName.end() || CompareFolded(Name(*it), name) != 0) return false;
  *value = JoinedValues(static_cast<size_t>(it - m_byName.begin()));
  return true;
}

std::string StringDictionary::JoinedValues(size_t first) const {
  const std::string_view name = Name(m_byName[first]);
  std::string value;
  for (size_t i = first; i < m_byName.size() && CompareFolded(Name(m_byName[i]), name) == 0; ++i) {
    // The separator goes by position and not by whether text was gathered, so an empty first value
    // still shows: "a=&a=2" gives ", 2".
    if (i > first) value += ", ";
    value.append(Value(m_byName[i]));
  }
  return value;
}

HRESULT StringDictionary::Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) {
  if (put) return DISP_E_MEMBERNOTFOUND;  // the request's collections are read-only
  switch (id) {
    case DISPID_VALUE: {
      if (args.Count() == 0) {
        // The whole collection as its text: what a script gets from Request.QueryString + "".
        std::string all;
        // Goes over the entries and not the distinct names, so repeated fields appear separately
        // and in the order sent. They are encoded again, since the stored text is decoded.
        for (size_t i = 0; i < m_entries.size(); ++i)
          all += (all.empty() ? "" : "&") + UrlEncode(std::string(Name(i)), true) + "=" + UrlEncode(std::string(Value(i)), true);
        return TextResult(all, result);
      }
      const VARIANT& key = args[0];
      std::string text;
      // Only a numeric variant is a position, counted from 1 over the distinct names; the text "1"
      // is looked up as a name.
      if (key.vt == VT_I4 || key.vt == VT_I2 || key.vt == VT_INT || key.vt == VT_R8) {
        long n = 0;
        if (!args.Number(0, &n) || n < 1 || n > static_cast<long>(m_names.size())) return DISP_E_BADINDEX;
        Find(std::string(Name(m_names[static_cast<size_t>(n - 1)])), &text);
        return TextResult(text, result);
      }
      if (!args.Text(0, &text)) return DISP_E_TYPEMISMATCH;
      std::string value;
      if (!Find(text, &value)) return S_OK;  // absent: empty
      return TextResult(value, result);
    }
    case 1:
      VariantClear(result);
      result->vt = VT_I4;
      // Fields that share a name count once, which matches the range that Item and Key accept.
      result->lVal = static_cast<LONG>(m_names.size());
      return S_OK;
    case 2: {
      long n = 0;
      if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;  // Key alone is the indexed property itself
      if (!args.Number(0, &n) || n < 1 || n > static_cast<long>(m_names.size())) return DISP_E_BADINDEX;
      return TextResult(std::string(Name(m_names[static_cast<size_t>(n - 1)])), result);
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

STDMETHODIMP StringDictionary::get_Item(VARIANT var, VARIANT* result) {
  if (result == nullptr) return E_POINTER;
  // An out parameter may arrive with garbage in it, so it is initialised and not cleared. For an
  // absent name Call leaves it untouched, and the caller sees an empty variant.
  VariantInit(result);
  // Wraps the argument as a one-argument Invoke would carry it, so early-bound callers share the
  // rules in Call. The failure text is dropped here; only the HRESULT is returned.
  DISPPARAMS params{&var, nullptr, 1, 0};
  CallArgs args(&params);
  CallFailure failure;
  return Call(DISPID_VALUE, false, args, result, &failure);
}

STDMETHODIMP StringDictionary::get_Count(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(m_names.size());
  return S_OK;
}

STDMETHODIMP StringDictionary::get_Key(VARIANT key, VARIANT* result) {
  if (result == nullptr) return E_POINTER;
  VariantInit(result);
  DISPPARAMS params{&key, nullptr, 1, 0};
  CallArgs args(&params);
  CallFailure failure;
  return Call(2, false, args, result, &failure);
}

// Fields are split before they are decoded, so an escaped separator stays inside its value:
// "a=1%262" is "a" with "1&2". Duplicates are kept, and the number of fields has no limit.
NamedTexts ParseUrlEncoded(const std::string& text) {
  NamedTexts out;
  ForEachField(text, SIZE_MAX, [&out](std::string_view name, std::string_view value) {
    out.emplace_back(Decode(name, true), Decode(value, true));
  });
  return out;
}

bool IsUrlEncodedForm(const std::string& contentType) {
  std::string t;
  for (char c : contentType) {
    // Parameters after the semicolon don't matter: "Application/X-WWW-Form-Urlencoded;
    // charset=utf-8" is accepted.
    if (c == ';') break;
    if (c != ' ' && c != '\t') t.push_back(FoldAscii(c));
  }
  return t == "application/x-www-form-urlencoded";
}

// m_inField carries over between calls, so a body can be counted in pieces: "a=1&b" followed by
// "=2" makes 2 fields, not 3. The result is the running total.
uint64_t FormFieldCounter::Add(const char* data, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (data[i] == '&') {
      m_inField = false;
    } else if (!m_inField) {
      m_inField = true;
      ++m_fields;
    }
  }
  return m_fields;
}

NamedTexts ParseCookieHeader(const std::string& header) {
  NamedTexts out;
  size_t start = 0;
  while (start < header.size()) {
    size_t semi = header.find(';', start);
    if (semi == std::string::npos) semi = header.size();
    std::string pair = Trim(header.substr(start, semi - start));
    size_t eq = pair.find('=');
    // A piece without '=' or with nothing before it is skipped. Values are decoded with + left
    // alone, so "b=x+y" keeps its plus sign.
    if (eq != std::string::npos && eq > 0) out.emplace_back(Trim(pair.substr(0, eq)), Decode(Trim(pair.substr(eq + 1)), false));
    start = semi + 1;
  }
  return out;
}

std::string UrlEncode(const std::string& text, bool plus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, so a multi-byte character becomes several escapes. The unsigned type keeps
  // isalnum and the shift below within range for bytes above 127.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ' && plus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      // The high four bits come first: '/' is 47, which gives 2 and 15, so "%2F".
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace zemra::asp
