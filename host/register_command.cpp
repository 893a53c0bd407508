// zemra register LIB... / zemra unregister LIB...: loads each library and calls its entry point;
// register first sets an unreadable registry file aside so that it can rebuild it.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <iostream>
#include <optional>

#include "host/automation_client.h"
#include "host/command_options.h"
#include "host/host_commands.h"
#include "platform/com/creation.h"
#include "platform/com/install_place.h"
#include "platform/com/registry.h"

namespace zemra::host {

using zemra::com::DescribeRegistryFailure;
using zemra::com::LoadLibraryEntry;
using zemra::com::Registry;
using zemra::com::RunningInstallPlace;
using zemra::com::SetAsideUnreadableRegistry;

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

// Calls `entry` of each library (the installation's own when none is named); returns the exit status.
int RunEntryPoint(std::vector<std::string> libs, const char* entry, const char* done, const char* usage) {
  if (libs.empty()) libs = InstalledLibraries();
  if (libs.empty()) {
    std::cerr << usage;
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

// The libraries named, in order; nothing with the exit status when the words are no list of
// libraries (a usage error) or --help was asked for.
std::optional<int> ReadLibraries(const std::vector<std::string>& args, const char* command, const char* usage,
                                 std::vector<std::string>* libs) {
  CommandOptions options;
  OptionRules rules;
  rules.words = true;  // LIB...
  if (!ParseCommandOptions(args, "", rules, &options)) return UsageError(command, options.error, usage);
  if (options.help) {
    std::cout << usage;
    return 0;
  }
  *libs = options.words;
  return std::nullopt;
}

}  // namespace

int RunRegister(const std::vector<std::string>& args) {
  std::vector<std::string> libs;
  if (auto status = ReadLibraries(args, "register", kRegisterUsage, &libs)) return *status;
  if (!libs.empty() || !InstalledLibraries().empty()) {
    // A registry that cannot be read would refuse every registration; registering is how it is
    // repaired, so the unreadable file is kept aside and a new one written from the libraries.
    const std::string path = Registry::DefaultPath();
    std::string keptAs;
    HRESULT hr = SetAsideUnreadableRegistry(path, &keptAs);
    if (FAILED(hr)) {
      const std::string why = DescribeRegistryFailure(hr, path);
      std::cerr << "zemra: " << (why.empty() ? "the registry " + path + " cannot be read and cannot be set aside" : why)
                << " (" << HexHResult(hr) << ")\n";
      return 1;
    }
    if (!keptAs.empty())
      std::cerr << "zemra: the registry " << path << " could not be read; kept it as " << keptAs
                << " and writing a new one\n";
  }
  return RunEntryPoint(libs, "DllRegisterServer", "registered", kRegisterUsage);
}

int RunUnregister(const std::vector<std::string>& args) {
  std::vector<std::string> libs;
  if (auto status = ReadLibraries(args, "unregister", kUnregisterUsage, &libs)) return *status;
  // A library's unregistration answers success whatever its removal gave, as the platform's
  // callers expect of it; so whether the registry can be changed at all is asked here first.
  const std::string path = Registry::DefaultPath();
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // The registry is rewritten beside itself and renamed into place, under its lock file: both the
  // folder and an existing lock file must be writable.
  const std::string lock = path + ".lock";
  for (const auto& [place, what] : {std::pair{folder, "the folder "}, std::pair{lock, "the lock file "}}) {
    const int wanted = place == folder ? W_OK | X_OK : W_OK;
    if (access(place.c_str(), F_OK) == 0 && access(place.c_str(), wanted) != 0) {
      std::cerr << "zemra: cannot change the registry " << path << ": " << std::strerror(errno) << " (" << what
                << place << ")\n";
      return 1;
    }
  }
  return RunEntryPoint(libs, "DllUnregisterServer", "unregistered", kUnregisterUsage);
}

}  // namespace zemra::host
