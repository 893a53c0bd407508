// Writes the IDL of one component's type library from its identity and member table, the same that
// the Linux dispatch answers from, so the Windows type library can never drift from them; with --rgs,
// the registration script of the same entries that the DLL carries as resource 102 of type REGISTRY.
// Built for the build machine and run by the Windows build: write_idl [--rgs] <Library> > <file>
#include <cstdio>
#include <cstring>
#include <string>

#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"

namespace zemra::frame {

using zemra::com::InterfaceDesc;
using zemra::com::MemberDesc;
using zemra::com::ParamDesc;

namespace {

struct Component {
  const ComponentIdentity* identity;
  const InterfaceDesc* desc;
};

const Component kComponents[] = {{&kExportIdentity, &kIExportDesc},
                                 {&kImportIdentity, &kIImportDesc},
                                 {&kFileUploadIdentity, &kIFileUploadDesc},
                                 {&kMailComponentIdentity, &kIMailComponentDesc}};

std::string Narrow(const OLECHAR* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);  // the tables are ASCII
  return out;
}

// The GUID without its braces, as IDL's uuid() attribute wants it.
std::string Bare(const char* guid) { return std::string(guid + 1, std::strlen(guid) - 2); }

const char* IdlType(VARTYPE vt) {
  switch (vt) {
    case VT_BSTR: return "BSTR";
    case VT_I4: return "long";
    case VT_INT: return "int";
    case VT_UNKNOWN: return "IUnknown*";
    default: return nullptr;
  }
}

std::string Parameter(const ParamDesc& p) {
  std::string attributes;
  if ((p.flags & PARAMFLAG_FRETVAL) != 0) attributes = "[out, retval] ";
  else if ((p.flags & PARAMFLAG_FIN) != 0) attributes = "[in] ";
  std::string text = attributes + IdlType(p.vt);
  if ((p.flags & PARAMFLAG_FOUT) != 0) text += "*";
  if (p.name != nullptr) text += " " + Narrow(p.name);
  return text;
}

std::string Member(const MemberDesc& m) {
  char id[16];
  std::snprintf(id, sizeof id, m.dispid >= 0x10000 ? "0x%X" : "%d", static_cast<unsigned>(m.dispid));
  std::string attributes;
  if (m.kind == INVOKE_PROPERTYGET) attributes = "propget, ";
  else if (m.kind == INVOKE_PROPERTYPUT) attributes = "propput, ";
  attributes += std::string("id(") + id + ")";
  if (m.helpText != nullptr) attributes += ", helpstring(\"" + Narrow(m.helpText) + "\")";
  std::string text = "    [" + attributes + "] HRESULT " + Narrow(m.name) + "(";
  for (SHORT i = 0; i < m.paramCount; ++i) text += (i > 0 ? ", " : "") + Parameter(m.params[i]);
  return text + ");\n";
}

void Write(const Component& c) {
  const ComponentIdentity& id = *c.identity;
  const InterfaceDesc& desc = *c.desc;
  std::printf("// Generated from the component's identity and member table; do not edit.\n");
  std::printf("import \"oaidl.idl\";\nimport \"ocidl.idl\";\n\n");
  std::printf("[\n  uuid(%s),\n  version(1.0),\n  lcid(0),\n  helpstring(\"%s\")\n]\nlibrary %s\n{\n",
              Bare(id.libid).c_str(), id.typeLibraryHelp, id.typeLibrary);
  std::printf("  importlib(\"stdole2.tlb\");\n\n");
  std::printf("  [\n    object,\n    uuid(%s),\n    dual,\n    oleautomation,\n    helpstring(\"%s\"),\n"
              "    pointer_default(unique)\n  ]\n  interface %s : IDispatch\n  {\n",
              Bare(id.iid).c_str(), id.interfaceDescription, id.interfaceName);
  for (UINT i = 0; i < desc.memberCount; ++i) std::printf("%s", Member(desc.members[i]).c_str());
  std::printf("  };\n\n");
  std::printf("  [\n    uuid(%s),\n    helpstring(\"%s\")\n  ]\n  coclass %s\n  {\n    [default] interface %s;\n  };\n};\n",
              Bare(id.clsid).c_str(), id.classDescription, id.className, id.interfaceName);
}

// The registration script in the registrar's format: the entries DllRegisterServer writes.
void WriteRegistrationScript(const Component& c) {
  const ComponentIdentity& id = *c.identity;
  std::printf("HKCR\n{\n");
  std::printf("\t%s = s '%s'\n\t{\n\t\tCLSID = s '%s'\n\t}\n", id.progId, id.classDescription, id.clsid);
  std::printf("\t%s = s '%s'\n\t{\n\t\tCLSID = s '%s'\n\t\tCurVer = s '%s'\n\t}\n", id.versionIndependentProgId,
              id.classDescription, id.clsid, id.progId);
  std::printf("\tNoRemove CLSID\n\t{\n\t\tForceRemove %s = s '%s'\n\t\t{\n", id.clsid, id.classDescription);
  std::printf("\t\t\tProgID = s '%s'\n\t\t\tVersionIndependentProgID = s '%s'\n", id.progId,
              id.versionIndependentProgId);
  std::printf("\t\t\tForceRemove 'Programmable'\n");
  std::printf("\t\t\tInprocServer32 = s '%%MODULE%%'\n\t\t\t{\n\t\t\t\tval ThreadingModel = s '%s'\n\t\t\t}\n",
              id.threadingModel);
  std::printf("\t\t\t'TypeLib' = s '%s'\n\t\t}\n\t}\n}\n", id.libid);
}

}  // namespace

}  // namespace zemra::frame

int main(int argc, char** argv) {
  using zemra::frame::Component;
  using zemra::frame::kComponents;
  using zemra::frame::Write;
  using zemra::frame::WriteRegistrationScript;
  const bool rgs = argc == 3 && std::strcmp(argv[1], "--rgs") == 0;
  if (argc != 2 && !rgs) {
    std::fprintf(stderr, "usage: write_idl [--rgs] LIBRARY\n");
    return 2;
  }
  const char* library = argv[argc - 1];
  for (const Component& c : kComponents) {
    if (std::strcmp(c.identity->library, library) == 0) {
      if (rgs) WriteRegistrationScript(c);
      else Write(c);
      return 0;
    }
  }
  std::fprintf(stderr, "write_idl: no component library %s\n", library);
  return 2;
}
