// Where an installed zemra lives: the program at PREFIX/bin/zemra with its component libraries in
// PREFIX/lib/zemra, and the state it shares with every user (the system class registry) in the
// state folder that belongs to that prefix. A program run from its build folder is not installed.
#pragma once

#include <optional>
#include <string>

namespace zemra::com {

struct InstallPlace {
  std::string prefix;      // "/usr", "/usr/local", "/tmp/root/usr"
  std::string libraryDir;  // PREFIX/lib/zemra
  std::string stateDir;    // /var/lib/zemra for /usr, ROOT/var/lib/zemra for ROOT/usr, else PREFIX/var/lib/zemra
};

// The place of a program file at `programPath`, or nothing when that file is not PREFIX/bin/zemra
// beside a PREFIX/lib/zemra folder.
std::optional<InstallPlace> InstallPlaceOf(const std::string& programPath);

// The place of the running program (/proc/self/exe): in a component library loaded by the zemra
// program, that program's place; in any other program, nothing.
std::optional<InstallPlace> RunningInstallPlace();

}  // namespace zemra::com
