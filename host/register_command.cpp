// zemra register LIB... / zemra unregister LIB...: loads each library and calls its entry point;
// register first sets an unreadable registry file aside so that it can rebuild it.
#include <limits.h>
#include <stdlib.h>

#include <iostream>

#include "host/automation_client.h"
#include "host/host_commands.h"
#include "platform/com/creation.h"
#include "platform/com/install_place.h"
#include "platform/com/registry.h"

const char kRegisterUsage[] =
    "usage: zemra register [LIB...]\n"
    "  registers component libraries in the class registry; an installed zemra registers its own four\n"
    "  libraries when none is named\n";
const char kUnregisterUsage[] =
    "usage: zemra unregister [LIB...]\n"
    "  removes the registration of component libraries (an installed zemra's own when none is named)\n";

namespace {

// The four libraries of the installation this program belongs to; none when it runs from elsewhere.
std::vector<std::string> InstalledLibraries() {
  std::vector<std::string> libs;
  if (auto place = RunningInstallPlace())
    for (const char* name : {"ORLOExport", "ORLOImport", "ZEMRAFileUpload", "ZEMRAMailComponent"})
      libs.push_back(place->libraryDir + "/" + name + ".so");
  return libs;
}

int RunEntryPoint(std::vector<std::string> libs, const char* entry, const char* done) {
  if (libs.empty()) libs = InstalledLibraries();
  if (libs.empty()) {
    std::cerr << (std::string(entry) == "DllRegisterServer" ? kRegisterUsage : kUnregisterUsage);
    return 2;
  }
  int status = 0;
  for (const std::string& lib : libs) {
    char resolved[PATH_MAX];
    std::string path = realpath(lib.c_str(), resolved) != nullptr ? resolved : lib;
    std::string error;
    void* fn = LoadLibraryEntry(path, entry, &error);
    if (fn == nullptr) {
      std::cerr << "zemra: " << lib << " is no component library: " << error << "\n";
      status = 1;
      continue;
    }
    HRESULT hr = reinterpret_cast<HRESULT (*)()>(fn)();
    if (FAILED(hr)) {
      std::string what = DescribeHResult(hr);
      std::cerr << "zemra: " << entry << " of " << lib << " failed" << (what.empty() ? "" : ": " + what) << " ("
                << HexHResult(hr) << ")\n";
      status = 1;
    } else {
      std::cout << done << " " << path << "\n";
    }
  }
  return status;
}

}  // namespace

int RunRegister(const std::vector<std::string>& args) {
  if (!args.empty() || !InstalledLibraries().empty()) {
    // A registry that cannot be read would refuse every registration; registering is how it is
    // repaired, so the unreadable file is kept aside and a new one written from the libraries.
    const std::string path = Registry::DefaultPath();
    std::string keptAs;
    HRESULT hr = SetAsideUnreadableRegistry(path, &keptAs);
    if (FAILED(hr)) {
      std::cerr << "zemra: the registry " << path << " cannot be read and cannot be set aside ("
                << HexHResult(hr) << ")\n";
      return 1;
    }
    if (!keptAs.empty())
      std::cerr << "zemra: the registry " << path << " could not be read; kept it as " << keptAs
                << " and writing a new one\n";
  }
  return RunEntryPoint(args, "DllRegisterServer", "registered");
}

int RunUnregister(const std::vector<std::string>& args) {
  return RunEntryPoint(args, "DllUnregisterServer", "unregistered");
}
