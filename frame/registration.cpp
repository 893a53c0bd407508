// DllRegisterServer and DllUnregisterServer, with the mail component's registration log; the entries
// themselves are written by registration_linux.cpp or registration_windows.cpp.
#include "frame/registration.h"

#include <cstdio>
#include <cstdlib>

#include "frame/module.h"

namespace zemra::frame {

namespace {

// Writes the log of one registration as the mail component has always kept it; the values are the
// parts of the registration's HRESULT.
void WriteLogValues(FILE* log, HRESULT hr) {
  unsigned long v = static_cast<uint32_t>(hr);
  std::fprintf(log, "%lx is hresult\n\n", v);
  std::fprintf(log, "%lx is code and hresult is %lx\n\n", v & 0xFFFFul, v);
  std::fprintf(log, "%lx is facility\n\n", (v >> 16) & 0x1FFFul);
  std::fprintf(log, "%lx is from NT\n\n", v | 0x10000000ul);
  std::fprintf(log, "%lx is from win32\n\n", v == 0 ? 0ul : ((v & 0xFFFFul) | 0x80070000ul));
  std::fprintf(log, "%lx is severity\n\n", (v >> 31) & 1ul);
}

}  // namespace

HRESULT RegisterServer(const ComponentIdentity& id) {
  if (!id.writesRegistrationLog) return RegisterComponent(id, ThisLibraryPath());
  std::string logPath = RegistrationLogPath();
  PrepareRegistrationLogFolder(logPath);
  FILE* log = OpenRegistrationLog(logPath);
  if (log != nullptr) {
    std::fputs("FileCreated\n", log);
    std::fflush(log);
    std::fputs("Outer loop", log);
    std::fflush(log);
  }
  HRESULT hr = RegisterComponent(id, ThisLibraryPath());
  if (log != nullptr) {
    WriteLogValues(log, hr);
    std::fclose(log);
  }
  return hr;
}

HRESULT UnregisterServer(const ComponentIdentity& id) {
  UnregisterComponent(id);
  return S_OK;
}

}  // namespace zemra::frame
