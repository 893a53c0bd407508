// Reading the error information a component left behind.
#include "host/component_failure.h"

#include "platform/com/bstr.h"
#include "platform/com/com_ptr.h"
#include "platform/com/error_info.h"
#include "platform/com/utf.h"

namespace zemra::host {

using zemra::com::CComBSTR;
using zemra::com::CComPtr;
using zemra::frame::FailureKind;

std::optional<ComponentFailure> TakeComponentFailure() {
  CComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || info == nullptr) return std::nullopt;
  ComponentFailure failure;
  CComBSTR source, description;
  if (SUCCEEDED(info->GetSource(&source)))
    failure.source = zemra::com::NarrowUtf16(source.m_str, source.Length());
  if (SUCCEEDED(info->GetDescription(&description)))
    failure.description = zemra::com::NarrowUtf16(description.m_str, description.Length());
  DWORD context = 0;
  if (SUCCEEDED(info->GetHelpContext(&context)) && context <= static_cast<DWORD>(FailureKind::kNothingFound))
    failure.kind = static_cast<FailureKind>(context);
  return failure;
}

std::string FailureLine(const char* label, int code, const std::string& meaning,
                        const std::optional<ComponentFailure>& failure) {
  std::string line = std::string(label) + " " + std::to_string(code) + ": ";
  if (!failure || failure->description.empty()) return line + meaning;
  if (failure->description.rfind(meaning, 0) == 0) return line + failure->description;
  return line + meaning + ": " + failure->description;
}

int ExitStatusFor(const std::optional<ComponentFailure>& failure) {
  if (!failure) return kExitFailed;
  switch (failure->kind) {
    case FailureKind::kCannotConnect: return kExitCannotConnect;
    case FailureKind::kWriteRefused: return kExitWriteRefused;
    case FailureKind::kServerRefused: return kExitServerRefused;
    case FailureKind::kNothingFound: return kExitNoSuchProject;
    default: return kExitFailed;
  }
}

}  // namespace zemra::host
