// HoldInstallerLibrary over dlopen, with the versions of the settings files it answers from.
#include "platform/odbc/installer_library.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>
#endif

namespace zemra::odbc {

#ifndef _WIN32
namespace {

// What tells one version of a file from another without reading it; all zero for a missing file.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;

  bool operator==(const FileVersion& o) const {
    return device == o.device && inode == o.inode && size == o.size && modifiedSec == o.modifiedSec &&
           modifiedNsec == o.modifiedNsec && changedSec == o.changedSec && changedNsec == o.changedNsec;
  }
};

FileVersion VersionOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
          st.st_ctim.tv_nsec};
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

using SettingsVersion = std::array<FileVersion, 3>;

// The files the installer library reads, where the driver manager looks for them.
SettingsVersion CurrentSettings() {
  std::string user = Env("ODBCINI");
  if (user.empty()) user = Env("HOME") + "/.odbc.ini";
  std::string systemDir = Env("ODBCSYSINI");
  if (systemDir.empty()) systemDir = "/etc";
  std::string drivers = Env("ODBCINSTINI");
  if (drivers.empty()) drivers = "odbcinst.ini";
  if (drivers[0] != '/') drivers = systemDir + "/" + drivers;
  return {VersionOf(user), VersionOf(systemDir + "/odbc.ini"), VersionOf(drivers)};
}

std::mutex g_mutex;
void* g_handle = nullptr;  // guarded by g_mutex
SettingsVersion g_heldFor;  // guarded by g_mutex

}  // namespace
#endif

void HoldInstallerLibrary() {
#ifndef _WIN32
  const SettingsVersion now = CurrentSettings();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_handle != nullptr && now == g_heldFor) return;
  // The name drivers ask for, so that their dlopen finds this copy and their dlclose drops only
  // their own count. Closing first lets a copy with old answers go before the new one is taken.
  if (g_handle != nullptr) dlclose(g_handle);
  g_handle = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL);
  g_heldFor = now;
#endif
}

}  // namespace zemra::odbc
