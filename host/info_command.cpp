// zemra info [PROGID|LIB]: what the registry says of a component, its version information read
// from the library file, and its members with DISPIDs as its type information gives them. Without
// an argument, every registered component.
#include <sys/stat.h>

#include <cstdio>
#include <iostream>

#include "frame/definitions/identity.h"
#include "host/automation_client.h"
#include "host/command_options.h"
#include "host/elf_version_info.h"
#include "host/host_commands.h"
#include "platform/com/creation.h"
#include "platform/com/registry.h"
#include "platform/com/typeinfo.h"
#include "platform/com/utf.h"

namespace zemra::host {

using zemra::com::CComPtr;
using zemra::com::FormatGuid;
using zemra::com::GuidFromString;
using zemra::com::LoadLibraryEntry;
using zemra::com::DescribeRegistryFailure;
using zemra::com::LoadRegistry;
using zemra::com::NarrowUtf16;
using zemra::com::Registry;
using zemra::frame::ComponentIdentity;
using zemra::frame::kExportIdentity;
using zemra::frame::kFileUploadIdentity;
using zemra::frame::kImportIdentity;
using zemra::frame::kMailComponentIdentity;


// RunInfo picks one of three reports from its single optional word. The ProgID path resolves the
// class through the registry and creates the object with CoCreateInstance, while the library path
// calls the file's own DllGetClassObject and so needs no registration. Both print the version
// section before they try to create an object, and both end in PrintMembers, which walks the
// object's type information. With no word, the known identities are looked up in the registry and
// no component is loaded.
const char kInfoUsage[] =
    "usage: zemra info [PROGID|LIB]\n"
    "  without an argument, the registry in use and where each component is registered; with a ProgID\n"
    "  or a library file, its identity, version information and members with their DISPIDs\n";

namespace {

// A new component needs an entry here to appear in the plain listing and to be recognised from its
// library file. The order matters to InfoByLibrary, which stops at the first class the library
// serves.
const ComponentIdentity* const kKnown[] = {&kExportIdentity, &kImportIdentity, &kFileUploadIdentity,
                                           &kMailComponentIdentity};

// SysStringLen gives the length stored with the BSTR, and 0 for a null one, so no terminator is
// searched for.
std::string Utf8(BSTR s) { return NarrowUtf16(s, SysStringLen(s)); }

// A type without a case of its own prints as VARIANT, just as VT_VARIANT does, so a new parameter
// type shows by name only once it is added here.
const char* TypeName(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return "BSTR";
    case VT_I4: return "long";
    case VT_INT: return "int";
    case VT_UNKNOWN: return "IUnknown*";
    case VT_BOOL: return "VARIANT_BOOL";
    default: return "VARIANT";
  }
}

// The retval flag is tested first because it decides the wording whatever other flags are set: out
// and retval together (2 | 8 = 10) give "out, retval ". With neither flag tested here, the type
// stands without a prefix.
std::string Direction(USHORT flags) {
  if (flags & PARAMFLAG_FRETVAL) return "out, retval ";
  if (flags & PARAMFLAG_FIN) return "in ";
  return "";
}

// Ids from 0 to 65535 print in decimal and the rest as eight hex digits, which keeps negative
// standard ids recognisable: 7 gives "7", -4 gives "0xFFFFFFFC". The longest result is 10
// characters, well within the buffer.
std::string Dispid(MEMBERID id) {
  char buf[16];
  if (id >= 0 && id < 0x10000) std::snprintf(buf, sizeof buf, "%d", id);
  else std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(id));
  return buf;
}

// Needs a live object, since the type information comes from its IDispatch. The CComPtr releases
// the ITypeInfo on each return, but the TYPEATTR, the FUNCDESCs and the BSTRs are plain pointers
// that must be given back by hand.
void PrintMembers(IDispatch* object) {
  CComPtr<ITypeInfo> info;
  if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || info == nullptr) {
    std::cout << "  (no type information)\n";
    return;
  }
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return;
  // Both start as null so that a failed GetDocumentation leaves Utf8 a length of 0 and
  // SysFreeString a null, which it ignores.
  BSTR ifaceName = nullptr, ifaceDoc = nullptr;
  info->GetDocumentation(MEMBERID_NIL, &ifaceName, &ifaceDoc, nullptr, nullptr);
  std::cout << "interface:      " << Utf8(ifaceName) << " " << FormatGuid(attr->guid) << " \"" << Utf8(ifaceDoc)
            << "\"\nmembers:\n";
  SysFreeString(ifaceName);
  SysFreeString(ifaceDoc);
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* fd = nullptr;
    // A description that cannot be read is skipped, and nothing has been allocated for it yet at
    // this point.
    if (FAILED(info->GetFuncDesc(i, &fd))) continue;
    BSTR names[32] = {};
    UINT count = 0;
    // GetNames puts the member's own name first and its parameter names after it; count says how
    // many entries were filled and therefore how many must be freed.
    info->GetNames(fd->memid, names, 32, &count);
    BSTR doc = nullptr;
    info->GetDocumentation(fd->memid, nullptr, &doc, nullptr, nullptr);
    // A property's get and put are separate functions that share one DISPID, so the suffix is what
    // tells their two lines apart.
    std::string kind = fd->invkind == INVOKE_PROPERTYGET ? " [get]" : fd->invkind == INVOKE_PROPERTYPUT ? " [put]" : "";
    std::cout << "  " << Dispid(fd->memid) << " " << (count > 0 ? Utf8(names[0]) : "?") << kind << "(";
    for (SHORT p = 0; p < fd->cParams; ++p) {
      const ELEMDESC& e = fd->lprgelemdescParam[p];
      // Parameter p has its name at p + 1, because index 0 is the member. With a count of 2, the
      // parameter at p = 0 is named and the one at p = 1 shows its type only. The new value of a
      // property put has no name in the type information, so puts print types alone.
      bool named = fd->invkind != INVOKE_PROPERTYPUT && static_cast<UINT>(p + 1) < count;
      std::cout << (p ? ", " : "") << Direction(e.paramdesc.wParamFlags) << TypeName(e.tdesc.vt)
                << (named ? " " + Utf8(names[p + 1]) : "");
    }
    std::cout << ")";
    if (doc != nullptr) std::cout << "  \"" << Utf8(doc) << "\"";
    std::cout << "\n";
    // The names and the doc string belong to the caller, while the FUNCDESC must go back to the
    // ITypeInfo that handed it out.
    for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
    SysFreeString(doc);
    info->ReleaseFuncDesc(fd);
  }
  info->ReleaseTypeAttr(attr);
}

void PrintVersion(const std::string& library) {
  // An absent result means the file has no version section; a section without entries still prints
  // the heading, with nothing below it.
  auto version = ReadVersionInfo(library);
  if (!version) {
    std::cout << "version:        (none)\n";
    return;
  }
  std::cout << "version:\n";
  for (const auto& [name, value] : *version) std::cout << "  " << name << " = " << value << "\n";
}

int InfoByProgId(const std::string& progId) {
  Registry registry;
  LoadRegistry(&registry);
  CLSID clsid;
  if (FAILED(CLSIDFromProgIDA(progId, &clsid))) {
    std::cerr << "zemra: no component is registered as " << progId << " (" << HexHResult(REGDB_E_CLASSNOTREG)
              << ")\n";
    return 1;
  }
  // The braced CLSID text is the key under which the class's values are stored; a value that is
  // absent prints as an empty field and does not stop the report.
  std::string key = "CLSID\\" + FormatGuid(clsid);
  std::string library = registry.GetValue(key + "\\InprocServer32").value_or("");
  std::cout << "class:          " << registry.GetValue(key).value_or("") << "\n"
            << "CLSID:          " << FormatGuid(clsid) << "\n"
            << "ProgID:         " << registry.GetValue(key + "\\ProgID").value_or("") << "\n"
            << "VersionIndependentProgID: " << registry.GetValue(key + "\\VersionIndependentProgID").value_or("")
            << "\n"
            << "library:        " << library << "\n"
            << "ThreadingModel: " << registry.GetValue(key + "\\InprocServer32", "ThreadingModel").value_or("")
            << "\n";
  // Comes before the creation, so a component that fails to start still shows its registration and
  // version.
  PrintVersion(library);
  CComPtr<IDispatch> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&object));
  if (FAILED(hr)) {
    std::cerr << "zemra: cannot create " << progId << " (" << HexHResult(hr) << ")\n";
    return 1;
  }
  PrintMembers(object);
  return 0;
}

int InfoByLibrary(const std::string& path) {
  std::string error;
  // The entry point is fetched straight from the file, and a failure to load it or to find the
  // function ends here with the reason in error.
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(LoadLibraryEntry(path, "DllGetClassObject", &error));
  if (getClassObject == nullptr) {
    std::cerr << "zemra: " << path << " is no component library: " << error << "\n";
    return 1;
  }
  std::cout << "library:        " << path << "\n";
  PrintVersion(path);
  for (const ComponentIdentity* id : kKnown) {
    CComPtr<IClassFactory> factory;
    // The library itself answers which classes it serves: a refused CLSID moves on to the next
    // known identity.
    if (FAILED(getClassObject(GuidFromString(id->clsid), IID_IClassFactory, reinterpret_cast<void**>(&factory))))
      continue;
    std::cout << "class:          " << id->classDescription << "\nCLSID:          " << id->clsid
              << "\nProgID:         " << id->progId << "\nThreadingModel: " << id->threadingModel << "\n";
    CComPtr<IDispatch> object;
    // The identity is already printed, so an object that cannot be created only leaves out the
    // member list, and the status stays 0.
    if (SUCCEEDED(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object))))
      PrintMembers(object);
    return 0;
  }
  std::cerr << "zemra: " << path << " serves none of the known classes\n";
  return 1;
}

// Walks kKnown and not the registry's keys, so a known component without a library entry is still
// listed, as "(not registered)".
int ListRegistered() {
  Registry registry;
  HRESULT hr = LoadRegistry(&registry);
  if (FAILED(hr)) {
    const std::string why = DescribeRegistryFailure(hr, Registry::DefaultPath());
    std::cerr << "zemra: " << (why.empty() ? "cannot read the registry " + Registry::DefaultPath() : why) << " ("
              << HexHResult(hr) << ")\n";
    return 1;
  }
  std::cout << "registry: " << Registry::DefaultPath() << "\n";
  for (const ComponentIdentity* id : kKnown) {
    auto library = registry.GetValue(std::string("CLSID\\") + id->clsid + "\\InprocServer32");
    std::cout << "  " << id->progId << "  " << (library ? *library : "(not registered)") << "\n";
  }
  return 0;
}

}  // namespace

int RunInfo(const std::vector<std::string>& args) {
  CommandOptions options;
  OptionRules rules;
  rules.words = true;  // PROGID or LIB
  if (!ParseCommandOptions(args, "", rules, &options)) return UsageError("info", options.error, kInfoUsage);
  if (options.help) {
    std::cout << kInfoUsage;
    return 0;
  }
  const std::vector<std::string>& words = options.words;
  if (words.empty()) return ListRegistered();
  if (words.size() != 1) {
    std::cerr << kInfoUsage;
    return 2;
  }
  struct stat st;
  // A slash settles it as a path without touching the disk, so a mistyped path gets a library
  // error and not a ProgID one. A bare word counts as a library only if it names an existing
  // regular file in the current directory; st is read only after stat has succeeded.
  if (words[0].find('/') != std::string::npos || (stat(words[0].c_str(), &st) == 0 && S_ISREG(st.st_mode)))
    return InfoByLibrary(words[0]);
  return InfoByProgId(words[0]);
}

}  // namespace zemra::host
