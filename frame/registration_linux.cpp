// Registration entries in the runtime's registry file.
#include "frame/registration.h"

#include <optional>

#include "frame/settings.h"

namespace zemra::frame {

using zemra::com::MakeParentFolders;
using zemra::com::Registry;
using zemra::com::UpdateRegistry;
using zemra::settings::Setting;

namespace {

// Writes and removes a component's ProgID, class, type library and interface keys in the runtime's
// registry, and works out where the registration log goes. RegisterComponent and
// UnregisterComponent each hand UpdateRegistry one lambda that makes all their edits on the same
// Registry object. Key names are built from the strings in ComponentIdentity, so removal finds
// what registration wrote only while those strings stay the same.
constexpr const char* kProxyStubDispatch = "{00020424-0000-0000-C000-000000000046}";

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

HRESULT RegisterComponent(const ComponentIdentity& id, const std::string& libraryPath) {
  return UpdateRegistry([&](Registry& r) {
    const std::string progId = id.progId;
    const std::string viProgId = id.versionIndependentProgId;
    const std::string clsidKey = std::string("CLSID\\") + id.clsid;
    r.SetValue(progId, "", id.classDescription);
    r.SetValue(progId + "\\CLSID", "", id.clsid);
    r.SetValue(viProgId, "", id.classDescription);
    // CurVer leads from the version-independent ProgID to the versioned one, whose CLSID subkey
    // names the class.
    r.SetValue(viProgId + "\\CurVer", "", progId);

    r.DeleteTree(clsidKey);  // replaced whole, so no stale subkey survives
    r.SetValue(clsidKey, "", id.classDescription);
    r.SetValue(clsidKey + "\\ProgID", "", progId);
    r.SetValue(clsidKey + "\\VersionIndependentProgID", "", viProgId);
    r.CreateKey(clsidKey + "\\Programmable");
    r.SetValue(clsidKey + "\\InprocServer32", "", libraryPath);
    r.SetValue(clsidKey + "\\InprocServer32", "ThreadingModel", id.threadingModel);

    const std::string typeLibKey = std::string("TypeLib\\") + id.libid;
    // Must come before the writes below; it also drops any other version registered under this
    // libid.
    r.DeleteTree(typeLibKey);
    r.SetValue(typeLibKey + "\\1.0", "", id.typeLibraryHelp);
    // The path reads version, then language (0 is neutral), then platform.
    r.SetValue(typeLibKey + "\\1.0\\0\\linux64", "", libraryPath);
    r.SetValue(typeLibKey + "\\1.0\\FLAGS", "", "0");
    r.SetValue(typeLibKey + "\\1.0\\HELPDIR", "", Folder(libraryPath));

    const std::string interfaceKey = std::string("Interface\\") + id.iid;
    r.DeleteTree(interfaceKey);
    r.SetValue(interfaceKey, "", id.interfaceName);
    r.SetValue(interfaceKey + "\\ProxyStubClsid", "", kProxyStubDispatch);
    r.SetValue(interfaceKey + "\\ProxyStubClsid32", "", kProxyStubDispatch);
    r.SetValue(interfaceKey + "\\TypeLib", "", id.libid);
    r.SetValue(interfaceKey + "\\TypeLib", "Version", "1.0");
  });
}

void UnregisterComponent(const ComponentIdentity& id) {
  UpdateRegistry([&](Registry& r) {
    r.DeleteTree(id.progId);
    r.DeleteTree(id.versionIndependentProgId);
    r.DeleteTree(std::string("CLSID\\") + id.clsid);
    r.DeleteTree(std::string("TypeLib\\") + id.libid);
    r.DeleteTree(std::string("Interface\\") + id.iid);
  });
}

std::string RegistrationLogPath() {
  // A configured path wins; otherwise a registry file at /var/lib/zemra/registry.reg puts the log
  // at /var/lib/zemra/reg.txt.
  if (std::optional<std::string> path = Setting(kRegistrationLogSetting.name)) return *path;
  return Folder(Registry::DefaultPath()) + "/reg.txt";
}

void PrepareRegistrationLogFolder(const std::string& logPath) { MakeParentFolders(logPath); }

FILE* OpenRegistrationLog(const std::string& logPath) { return std::fopen(logPath.c_str(), "w+"); }

}  // namespace zemra::frame
