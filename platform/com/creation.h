// Object creation through the class registry: ProgID to CLSID (following CurVer), CLSID to the
// library named by InprocServer32, loaded with dlopen and asked through DllGetClassObject.
#pragma once

#include <string>

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// Finds the class of a ProgID; a version-independent ProgID is followed through its CurVer.
// REGDB_E_CLASSNOTREG / CO_E_CLASSSTRING when it is not registered.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
HRESULT CLSIDFromProgIDA(const std::string& progId, CLSID* clsid);

// Returns the class factory (or another interface of it) of a registered class; the library stays
// loaded until CoFreeUnusedLibraries finds it unused.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* reserved, REFIID riid, void** ppv);

// Creates one object of a registered class.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv);

// Unloads every library loaded here whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

namespace zemra::com {

// Number of component libraries this process holds loaded.
int LoadedLibraryCount();

// Loads a library file and returns one of its entry points by name (null when missing); the
// library stays loaded for the life of the process. For registration and for `zemra info`.
void* LoadLibraryEntry(const std::string& path, const char* entry, std::string* error);

}  // namespace zemra::com
