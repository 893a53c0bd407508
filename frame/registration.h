// Registration entries of a component under HKEY_CLASSES_ROOT: its two ProgIDs, its CLSID key
// (replaced whole), the type library and the interface, as a registering platform writes them.
#pragma once

#include <cstdio>
#include <string>

#include "frame/definitions/identity.h"
#include "platform/com/types.h"
#ifndef _WIN32
#include "platform/com/registry.h"
#endif

namespace zemra::frame {

// Writes every entry of the component for the library file at `libraryPath`.
HRESULT RegisterComponent(const ComponentIdentity& id, const std::string& libraryPath);
// Removes the component's entries; the "CLSID" key itself always stays.
void UnregisterComponent(const ComponentIdentity& id);

// DllRegisterServer: registers the library this code is linked into; the component that keeps a
// registration log writes it too. Returns the registration result unchanged.
HRESULT RegisterServer(const ComponentIdentity& id);
// DllUnregisterServer: always S_OK, whatever the removal gives.
HRESULT UnregisterServer(const ComponentIdentity& id);

// Where the registration log goes: ZEMRA_REGLOG, else reg.txt beside the registry file (Linux) or
// c:\reg.txt (Windows).
std::string RegistrationLogPath();
// Makes the folders on the way to the log where the platform may lack them.
void PrepareRegistrationLogFolder(const std::string& logPath);
// Opens the log (a UTF-8 path) for writing from its start, as text; null when it cannot be.
FILE* OpenRegistrationLog(const std::string& logPath);

}  // namespace zemra::frame
