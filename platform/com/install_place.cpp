// The installed layout, read from the program's own file name so that a staged or relocated tree
// (a package unpacked into a scratch root, a --prefix of one's own) works like the real one.
#include "platform/com/install_place.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace zemra::com {

namespace {

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Base(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::optional<InstallPlace> InstallPlaceOf(const std::string& programPath) {
  if (programPath.empty() || programPath[0] != '/' || Base(programPath) != "zemra") return std::nullopt;
  const std::string bin = Parent(programPath);
  if (Base(bin) != "bin") return std::nullopt;
  InstallPlace place;
  place.prefix = Parent(bin);
  const std::string root = place.prefix == "/" ? "" : place.prefix;
  place.libraryDir = root + "/lib/zemra";
  if (!IsFolder(place.libraryDir)) return std::nullopt;
  // The state of a /usr installation lives in /var (also under a staging root); any other prefix
  // keeps it under itself, as GNU installation folders do.
  if (place.prefix == "/usr" || EndsWith(place.prefix, "/usr"))
    place.stateDir = place.prefix.substr(0, place.prefix.size() - 4) + "/var/lib/zemra";
  else
    place.stateDir = root + "/var/lib/zemra";
  return place;
}

std::optional<InstallPlace> RunningInstallPlace() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::nullopt;
  return InstallPlaceOf(std::string(buf, static_cast<size_t>(n)));
}

}  // namespace zemra::com
