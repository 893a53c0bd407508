// The ODBC installer library, held loaded between connections.
#pragma once

namespace zemra::odbc {

// Holds the installer library loaded from one connect to the next. Drivers that load it for each
// connection and unload it afterwards (the SQLite driver does) would otherwise leave its settings
// cache behind on every connect: a long-running host grew by a few kilobytes per connection.
// That cache answers from what it read for up to 20 seconds, so when one of the files it reads
// (the user and system odbc.ini, odbcinst.ini) has changed since the last call, the hold is let go
// and taken again: a copy that no connection still holds is unloaded, and the next connect reads
// the files afresh. Call before each connect; safe from many threads; does nothing where the
// library is missing.
void HoldInstallerLibrary();

}  // namespace zemra::odbc
