// The ODBC installer library, held loaded for the life of the process.
#pragma once

namespace zemra::odbc {

// Loads the installer library once per process and never unloads it. Drivers that load it for each
// connection and unload it when they are done (the SQLite driver does) would otherwise leave its
// settings cache behind on every connect: a long-running host grows by a few kilobytes per
// connection. Safe to call from many threads; does nothing where the library is missing.
void KeepInstallerLibraryLoaded();

}  // namespace zemra::odbc
