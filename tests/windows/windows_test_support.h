// What the Windows test programs share: the four components with their identity and member table,
// and the folder of the test program (the DLLs are built beside it).
#pragma once

#include <string>

#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"

struct TestedComponent {
  const zemra::frame::ComponentIdentity* identity;
  const zemra::com::InterfaceDesc* desc;
};

inline const TestedComponent kTestedComponents[] = {{&zemra::frame::kExportIdentity, &zemra::frame::kIExportDesc},
                                                     {&zemra::frame::kImportIdentity, &zemra::frame::kIImportDesc},
                                                     {&zemra::frame::kFileUploadIdentity, &zemra::frame::kIFileUploadDesc},
                                                     {&zemra::frame::kMailComponentIdentity, &zemra::frame::kIMailComponentDesc}};

// The folder this program runs from, with a trailing backslash.
inline std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

inline std::wstring WideOf(const char* text) {
  std::wstring out;
  for (; *text != 0; ++text) out += static_cast<wchar_t>(*text);
  return out;
}

// Owns a BSTR handed out by a call.
struct OwnedText {
  BSTR text = nullptr;
  ~OwnedText() { SysFreeString(text); }
  std::wstring Get() const { return text == nullptr ? L"" : std::wstring(text, SysStringLen(text)); }
};
