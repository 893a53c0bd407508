// Named texts for the request collections.
#include "platform/asp/string_dictionary.h"

#include <cctype>

#include "platform/com/hex_digit.h"

namespace zemra::asp {

namespace {

// The cast to unsigned char matters for bytes from 0x80 up: where char is signed they would be
// negative, which std::tolower does not allow.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

using zemra::com::HexValue;

// Turns "%41" into 4 * 16 + 1 = 65, the letter A. A % without two hex digits after it, as in "%4G"
// or at the end of the text, is kept as it stands rather than refused.
std::string Decode(const std::string& s, bool plus) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && plus) {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
      // Skips the two digits; the loop's own step passes the %.
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

}  // namespace

StringDictionary::StringDictionary(NamedTexts entries)
    : AutomationObject(IID_IRequestDictionary, {{"Item", DISPID_VALUE, MemberKind::kProperty},
                                                {"Count", 1, MemberKind::kProperty},
                                                {"Key", 2, MemberKind::kProperty}}),
      m_entries(std::move(entries)) {}

// `found`, not an empty `value`, decides on the separator, so an empty first value still counts:
// "a=&a=2" gives ", 2". It also lets the caller tell an empty value from an absent name.
bool StringDictionary::Find(const std::string& name, std::string* value) const {
  const std::string key = Lower(name);
  bool found = false;
  value->clear();
  for (const auto& [n, v] : m_entries) {
    if (Lower(n) != key) continue;
    if (found) *value += ", ";
    *value += v;
    found = true;
  }
  return found;
}

// Keeps the spelling that came first: entries a, b, A give the names a and b. Count, Key and
// numeric Item all go by this list, so their positions agree.
std::vector<std::string> StringDictionary::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : m_entries) {
    bool seen = false;
    for (const std::string& n : names) seen = seen || Lower(n) == Lower(entry.first);
    if (!seen) names.push_back(entry.first);
  }
  return names;
}

HRESULT StringDictionary::Call(DISPID id, bool put, const CallArgs& args, VARIANT* result, CallFailure* failure) {
  if (put) return DISP_E_MEMBERNOTFOUND;  // the request's collections are read-only
  const std::vector<std::string> names = Names();
  switch (id) {
    case DISPID_VALUE: {
      if (args.Count() == 0) {
        // The whole collection as its text: what a script gets from Request.QueryString + "".
        std::string all;
        for (const auto& [n, v] : m_entries) all += (all.empty() ? "" : "&") + UrlEncode(n, true) + "=" + UrlEncode(v, true);
        return TextResult(all, result);
      }
      const VARIANT& key = args[0];
      std::string text;
      // A number is a position and a text is a name, so Item(1) is the first name's value while
      // Item("1") looks for an entry named 1.
      if (key.vt == VT_I4 || key.vt == VT_I2 || key.vt == VT_INT || key.vt == VT_R8) {
        long n = 0;
        if (!args.Number(0, &n) || n < 1 || n > static_cast<long>(names.size())) return DISP_E_BADINDEX;
        // Goes back through Find, so a position also yields the joined values: for a=1, b=2, A=3,
        // Item(1) is "1, 3".
        Find(names[static_cast<size_t>(n - 1)], &text);
        return TextResult(text, result);
      }
      if (!args.Text(0, &text)) return DISP_E_TYPEMISMATCH;
      std::string value;
      // `result` is not touched here; get_Item has already set it to empty with VariantInit.
      if (!Find(text, &value)) return S_OK;  // absent: empty
      return TextResult(value, result);
    }
    case 1:
      VariantClear(result);
      result->vt = VT_I4;
      result->lVal = static_cast<LONG>(names.size());
      return S_OK;
    case 2: {
      long n = 0;
      if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;  // Key alone is the indexed property itself
      if (!args.Number(0, &n) || n < 1 || n > static_cast<long>(names.size())) return DISP_E_BADINDEX;
      return TextResult(names[static_cast<size_t>(n - 1)], result);
    }
  }
  return DISP_E_MEMBERNOTFOUND;
}

// Wraps the key as a single unnamed argument and goes through Call, so direct callers and scripts
// get the same answers. The failure text is dropped and only the HRESULT is returned.
STDMETHODIMP StringDictionary::get_Item(VARIANT var, VARIANT* result) {
  if (result == nullptr) return E_POINTER;
  VariantInit(result);
  DISPPARAMS params{&var, nullptr, 1, 0};
  CallArgs args(&params);
  CallFailure failure;
  return Call(DISPID_VALUE, false, args, result, &failure);
}

STDMETHODIMP StringDictionary::get_Count(int* count) {
  if (count == nullptr) return E_POINTER;
  *count = static_cast<int>(Names().size());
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

// Splits before decoding, so an encoded %26 or %3D stays part of its text. Empty pieces are
// skipped and a name without "=" gets an empty value: "a=1&&b" gives (a, 1) and (b, "").
NamedTexts ParseUrlEncoded(const std::string& text) {
  NamedTexts out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t amp = text.find('&', start);
    if (amp == std::string::npos) amp = text.size();
    std::string pair = text.substr(start, amp - start);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      if (eq == std::string::npos) out.emplace_back(Decode(pair, true), "");
      else out.emplace_back(Decode(pair.substr(0, eq), true), Decode(pair.substr(eq + 1), true));
    }
    start = amp + 1;
  }
  return out;
}

NamedTexts ParseCookieHeader(const std::string& header) {
  NamedTexts out;
  size_t start = 0;
  while (start < header.size()) {
    size_t semi = header.find(';', start);
    if (semi == std::string::npos) semi = header.size();
    std::string pair = Trim(header.substr(start, semi - start));
    size_t eq = pair.find('=');
    // A piece with no "=" or no name before it is dropped. The name is not decoded, and a + in the
    // value stays a plus.
    if (eq != std::string::npos && eq > 0) out.emplace_back(Trim(pair.substr(0, eq)), Decode(Trim(pair.substr(eq + 1)), false));
    start = semi + 1;
  }
  return out;
}

std::string UrlEncode(const std::string& text, bool plus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Reading each byte as unsigned keeps c >> 4 within 0 to 15, the range of kHex; the byte 0xC3
  // becomes "%C3".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ' && plus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace zemra::asp
