// Creation by ProgID and the table of libraries loaded for it.
#include "platform/com/creation.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/com/registry.h"

namespace {

using zemra::com::LoadRegistry;
using zemra::com::ParseGuid;
using zemra::com::FormatGuid;
using zemra::com::Registry;

struct LoadedLibrary {
  void* handle = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
};

std::mutex g_mutex;
// The map is never destroyed, so code that still runs while the process exits can use it. Callers
// hold g_mutex while they touch it.
std::map<std::string, LoadedLibrary>& Libraries() {
  static auto* libraries = new std::map<std::string, LoadedLibrary>;
  return *libraries;
}

// Characters outside ASCII become "?", and a null text gives an empty string.
std::string Narrow(LPCOLESTR text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

}  // namespace

HRESULT CLSIDFromProgIDA(const std::string& progId, CLSID* clsid) {
  if (clsid == nullptr) return E_POINTER;
  Registry registry;
  HRESULT hr = LoadRegistry(&registry);
  if (FAILED(hr)) return hr;
  std::string current = progId;
  // Each pass tries CLSID first and follows CurVer only when there is none: if "A.B" has only
  // CurVer "A.B.2", the second pass reads "A.B.2\CLSID". The limit of 8 ends a chain of CurVer
  // values that leads back to itself.
  for (int depth = 0; depth < 8; ++depth) {
    if (auto text = registry.GetValue(current + "\\CLSID")) {
      auto guid = ParseGuid(*text);
      if (!guid) return CO_E_CLASSSTRING;
      *clsid = *guid;
      return S_OK;
    }
    auto curVer = registry.GetValue(current + "\\CurVer");
    if (!curVer) break;
    current = *curVer;
  }
  return REGDB_E_CLASSNOTREG;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (progId == nullptr) return E_INVALIDARG;
  return CLSIDFromProgIDA(Narrow(progId), clsid);
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  Registry registry;
  HRESULT hr = LoadRegistry(&registry);
  if (FAILED(hr)) return hr;
  auto path = registry.GetValue("CLSID\\" + FormatGuid(clsid) + "\\InprocServer32");
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;

  // Held through the call to getClassObject at the end, so CoFreeUnusedLibraries cannot unload the
  // library between finding it and calling into it.
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& libraries = Libraries();
  auto it = libraries.find(*path);
  if (it == libraries.end()) {
    void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return CO_E_DLLNOTFOUND;
    LoadedLibrary lib;
    lib.handle = handle;
    lib.getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    lib.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    // A library without this entry point is closed and never enters the table, so a later request
    // tries to load it afresh. A missing DllCanUnloadNow is accepted.
    if (lib.getClassObject == nullptr) {
      dlclose(handle);
      return CO_E_ERRORINDLL;
    }
    it = libraries.emplace(*path, lib).first;
  }
  return it->second.getClassObject(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  // The factory is needed only for this one call, so its reference is dropped whether or not the
  // object was made.
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& libraries = Libraries();
  for (auto it = libraries.begin(); it != libraries.end();) {
    // A library that does not export DllCanUnloadNow cannot say that it is unused, so it stays
    // loaded. erase returns the next entry, which is why only the other branch advances.
    if (it->second.canUnloadNow != nullptr && it->second.canUnloadNow() == S_OK) {
      dlclose(it->second.handle);
      it = libraries.erase(it);
    } else {
      ++it;
    }
  }
}

namespace zemra::com {

int LoadedLibraryCount() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return static_cast<int>(Libraries().size());
}

// The handle does not go into the table, so LoadedLibraryCount does not count it and
// CoFreeUnusedLibraries does not close it. That keeps the returned entry point valid. `error` may
// be null and is written only on failure.
void* LoadLibraryEntry(const std::string& path, const char* entry, std::string* error) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) *error = dlerror();
    return nullptr;
  }
  void* sym = dlsym(handle, entry);
  if (sym == nullptr && error != nullptr) *error = std::string("no entry point ") + entry;
  return sym;
}

}  // namespace zemra::com
