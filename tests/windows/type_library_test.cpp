// The type library embedded in each DLL against the member table it was written from: library and
// class attributes, and for every member its DISPID, kind, vtable slot, parameter names, types,
// flags and order, and help text.
#include <gtest/gtest.h>

#include <vector>

#include "platform/com/com_ptr.h"
#include "windows_test_support.h"

namespace {

using zemra::com::CComPtr;
using zemra::com::GuidFromString;
using zemra::com::InterfaceDesc;
using zemra::com::MemberDesc;
using zemra::frame::ComponentIdentity;

// Each test runs once for every entry of kTestedComponents. SetUp loads that component's type
// library from its DLL, and both tests then reach the types through it by GUID, so a description
// found under the wrong GUID fails at the lookup.
class TypeLibraryTest : public ::testing::TestWithParam<TestedComponent> {
 protected:
  void SetUp() override {
    const std::wstring path = ProgramFolder() + WideOf(GetParam().identity->library) + L".dll";
    // REGKIND_NONE loads the library without registering it, so the test leaves the registry
    // alone. A failed ASSERT in SetUp keeps the test body from running with a null m_library.
    ASSERT_EQ(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &m_library), S_OK);
  }
  CComPtr<ITypeLib> m_library;
};

TEST_P(TypeLibraryTest, LibraryAndClassAsTheIdentitySays) {
  const ComponentIdentity& id = *GetParam().identity;
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(m_library->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, GuidFromString(id.libid));
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  EXPECT_EQ(attr->lcid, 0u);  // language-neutral: every locale loads it
  m_library->ReleaseTLibAttr(attr);
  OwnedText name, doc;
  // Index -1 asks for the documentation of the library itself, not of one of its types.
  ASSERT_EQ(m_library->GetDocumentation(-1, &name.text, &doc.text, nullptr, nullptr), S_OK);
  EXPECT_EQ(name.Get(), WideOf(id.typeLibrary));
  EXPECT_EQ(doc.Get(), WideOf(id.typeLibraryHelp));
  // The coclass and the dual interface; the interface's two halves count as one type.
  EXPECT_EQ(m_library->GetTypeInfoCount(), 2u);

  CComPtr<ITypeInfo> coclass;
  ASSERT_EQ(m_library->GetTypeInfoOfGuid(GuidFromString(id.clsid), &coclass), S_OK);
  TYPEATTR* classAttr = nullptr;
  ASSERT_EQ(coclass->GetTypeAttr(&classAttr), S_OK);
  EXPECT_EQ(classAttr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(classAttr->wTypeFlags & TYPEFLAG_FCANCREATE);
  EXPECT_EQ(classAttr->cImplTypes, 1);
  coclass->ReleaseTypeAttr(classAttr);
  INT flags = 0;
  ASSERT_EQ(coclass->GetImplTypeFlags(0, &flags), S_OK);
  // Equality, not a bit test: the interface must be the default one and carry no source or
  // restricted flag.
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT);
  OwnedText className, classDoc;
  coclass->GetDocumentation(MEMBERID_NIL, &className.text, &classDoc.text, nullptr, nullptr);
  EXPECT_EQ(className.Get(), WideOf(id.className));
  EXPECT_EQ(classDoc.Get(), WideOf(id.classDescription));
}

TEST_P(TypeLibraryTest, EveryMemberAsTheTableDeclaresIt) {
  const ComponentIdentity& id = *GetParam().identity;
  const InterfaceDesc& desc = *GetParam().desc;
  CComPtr<ITypeInfo> dispatch;
  ASSERT_EQ(m_library->GetTypeInfoOfGuid(*desc.iid, &dispatch), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(dispatch->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  // widl marks the dispatch half dual and dispatchable, the method-table half dual and automation-compatible.
  EXPECT_EQ(attr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE), TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE);
  dispatch->ReleaseTypeAttr(attr);
  OwnedText interfaceName, interfaceDoc;
  dispatch->GetDocumentation(MEMBERID_NIL, &interfaceName.text, &interfaceDoc.text, nullptr, nullptr);
  EXPECT_EQ(interfaceName.Get(), WideOf(id.interfaceName));
  EXPECT_EQ(interfaceDoc.Get(), WideOf(id.interfaceDescription));

  // The method-table side of the dual interface holds the members in table order.
  HREFTYPE ref = 0;
  // Index -1 is the special value that leads from the dispatch half of a dual interface to its
  // method-table half.
  ASSERT_EQ(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref), S_OK);
  CComPtr<ITypeInfo> vtable;
  ASSERT_EQ(dispatch->GetRefTypeInfo(ref, &vtable), S_OK);
  TYPEATTR* vattr = nullptr;
  ASSERT_EQ(vtable->GetTypeAttr(&vattr), S_OK);
  EXPECT_EQ(vattr->typekind, TKIND_INTERFACE);
  EXPECT_EQ(vattr->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION), TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
  // Counts only the interface's own members, without the inherited ones. It is an ASSERT because
  // the loop below uses one index for both the library and the table.
  ASSERT_EQ(vattr->cFuncs, desc.memberCount);
  // The 7 inherited slots are three of IUnknown and four of IDispatch. With 16 members and 8-byte
  // pointers the table takes (7 + 16) * 8 = 184 bytes.
  EXPECT_EQ(vattr->cbSizeVft, (7 + desc.memberCount) * sizeof(void*));
  vtable->ReleaseTypeAttr(vattr);

  for (UINT i = 0; i < desc.memberCount; ++i) {
    const MemberDesc& m = desc.members[i];
    SCOPED_TRACE(testing::Message() << "member " << i);
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(vtable->GetFuncDesc(i, &fd), S_OK);
    EXPECT_EQ(fd->memid, m.dispid);
    EXPECT_EQ(fd->invkind, m.kind);
    // Member 0 follows the inherited slots: offset 56 with 8-byte pointers, 28 with 4-byte ones.
    EXPECT_EQ(fd->oVft, static_cast<SHORT>((7 + i) * sizeof(void*)));
    EXPECT_EQ(fd->callconv, CC_STDCALL);
    EXPECT_EQ(fd->elemdescFunc.tdesc.vt, VT_HRESULT);
    ASSERT_EQ(fd->cParams, m.paramCount);
    for (SHORT p = 0; p < m.paramCount; ++p) {
      const ELEMDESC& e = fd->lprgelemdescParam[p];
      const bool byRef = (m.params[p].flags & PARAMFLAG_FOUT) != 0;
      // The table stores an out parameter's pointed-to type: a BSTR* is VT_PTR leading to VT_BSTR
      // in the library, but plain VT_BSTR in the table.
      const VARTYPE vt = byRef ? e.tdesc.lptdesc->vt : e.tdesc.vt;
      // Checks both directions: an out parameter must be a pointer, and any other must not be.
      EXPECT_EQ(byRef, e.tdesc.vt == VT_PTR) << "parameter " << p;
      EXPECT_EQ(vt, m.params[p].vt) << "parameter " << p;
      EXPECT_EQ(e.paramdesc.wParamFlags, m.params[p].flags) << "parameter " << p;
    }
    // Room for the member's name, which comes first, and up to 15 parameter names.
    BSTR names[16] = {};
    UINT count = 0;
    ASSERT_EQ(vtable->GetNames(m.dispid, names, 16, &count), S_OK);
    // Names come from the entry of this DISPID that GetNames finds first: the get of a property.
    if (m.kind != INVOKE_PROPERTYPUT) {
      std::vector<std::wstring> expected{m.name};
      // Stops at the first parameter without a name, since GetNames reports only names.
      for (SHORT p = 0; p < m.paramCount && m.params[p].name != nullptr; ++p) expected.emplace_back(m.params[p].name);
      std::vector<std::wstring> got(names, names + count);
      EXPECT_EQ(got, expected);
    }
    // The caller owns these strings, so they are freed for a property put too, although its names
    // are not compared.
    for (UINT n = 0; n < count; ++n) SysFreeString(names[n]);
    OwnedText memberName, help;
    vtable->GetDocumentation(m.dispid, &memberName.text, &help.text, nullptr, nullptr);
    // Looked up by DISPID, not by position, so the get and put entries of one property are both
    // held to the same name and help text.
    EXPECT_EQ(memberName.Get(), m.name);
    EXPECT_EQ(help.Get(), m.helpText == nullptr ? L"" : m.helpText);
    vtable->ReleaseFuncDesc(fd);
  }
}

// Becomes the suffix of the test's name; GoogleTest needs it unique and made of letters, digits
// and underscores, which binds the library names in the table.
std::string ComponentName(const testing::TestParamInfo<TestedComponent>& info) {
  return info.param.identity->library;
}

INSTANTIATE_TEST_SUITE_P(Components, TypeLibraryTest, testing::ValuesIn(kTestedComponents), ComponentName);

}  // namespace
