// Error information through the runtime's CreateErrorInfo and SetErrorInfo (the platform's on
// Windows): the texts go in as wide strings of the interface.
#include "frame/error_info.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "frame/text.h"
#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"

namespace zemra::frame {

using zemra::com::CComBSTR;
using zemra::com::CComPtr;

std::string MaskSecrets(std::string text, std::initializer_list<const std::string*> secrets) {
  // Every secret is looked for in the text as given, so that one secret's mask is never taken for
  // another; each run of covered characters becomes one mask.
  std::vector<bool> covered(text.size(), false);
  for (const std::string* secret : secrets) {
    if (secret == nullptr || secret->empty()) continue;
    for (size_t at = text.find(*secret); at != std::string::npos; at = text.find(*secret, at + 1))
      std::fill(covered.begin() + static_cast<std::ptrdiff_t>(at),
                covered.begin() + static_cast<std::ptrdiff_t>(at + secret->size()), true);
  }
  std::string masked;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!covered[i])
      masked += text[i];
    else if (i == 0 || !covered[i - 1])
      masked += "****";
  }
  return masked;
}

void SetFailureInfo(const char* progId, const std::string& step, const std::string& detail, FailureKind kind,
                    std::initializer_list<const std::string*> secrets) {
  ClearFailureInfo();
  try {
    const std::string description = MaskSecrets(detail.empty() ? step : step + ": " + detail, secrets);
    CComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(&created))) return;
    CComBSTR source, text;
    source.m_str = ToWideResult(progId);
    text.m_str = ToWideResult(description);
    if (source.m_str == nullptr || text.m_str == nullptr) return;
    created->SetSource(source);
    created->SetDescription(text);
    created->SetHelpContext(static_cast<DWORD>(kind));
    CComPtr<IErrorInfo> info;
    if (SUCCEEDED(created.QueryInterface(IID_IErrorInfo, &info.p))) SetErrorInfo(0, info);
  } catch (...) {
    // Memory ran out: the caller still has the result code.
  }
}

void ClearFailureInfo() { SetErrorInfo(0, nullptr); }

}  // namespace zemra::frame
