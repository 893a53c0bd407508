// ITypeInfo over a member table: what `zemra info` and script hosts read to list members.
#include <atomic>
#include <cstring>
#include <new>

#include "platform/com/dispatch.h"

namespace zemra::com {

namespace {

// A reference-counted view of one InterfaceDesc. It keeps a reference to the description and
// copies nothing, so the description must outlive every holder of the object.
class TableTypeInfo final : public ITypeInfo {
 public:
  explicit TableTypeInfo(const InterfaceDesc& desc) : m_desc(desc) {}

  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
      *ppv = static_cast<ITypeInfo*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The new count is kept in a local because m_refs can't be read once the object has been
    // deleted.
    ULONG n = --m_refs;
    if (n == 0) delete this;
    return n;
  }

  // The caller owns the structure and returns it through ReleaseTypeAttr, whose delete matches the
  // new used here. Fields not set below stay zero.
  STDMETHODIMP GetTypeAttr(TYPEATTR** out) override {
    if (out == nullptr) return E_POINTER;
    auto* attr = new (std::nothrow) TYPEATTR{};
    if (attr == nullptr) return E_OUTOFMEMORY;
    attr->guid = *m_desc.iid;
    attr->lcid = 0x409;
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->typekind = TKIND_DISPATCH;
    // One function per table row, so a property that can be read and written counts twice.
    attr->cFuncs = static_cast<WORD>(m_desc.memberCount);
    attr->cImplTypes = 1;
    // Seven slots come before the interface's own: three from IUnknown and four from IDispatch.
    // With three members and 8-byte pointers that makes 10 * 8 = 80 bytes.
    attr->cbSizeVft = static_cast<WORD>((7 + m_desc.memberCount) * sizeof(void*));
    attr->cbAlignment = alignof(void*);
    attr->wTypeFlags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
    attr->wMajorVerNum = 1;
    attr->wMinorVerNum = 0;
    *out = attr;
    return S_OK;
  }
  STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  // `index` is the row number in the table, not a DISPID. Release the result with ReleaseFuncDesc,
  // which also frees the parameter array.
  STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** out) override {
    if (out == nullptr) return E_POINTER;
    if (index >= m_desc.memberCount) return TYPE_E_ELEMENTNOTFOUND;
    const MemberDesc& m = m_desc.members[index];
    auto* fd = new (std::nothrow) FUNCDESC{};
    if (fd == nullptr) return E_OUTOFMEMORY;
    fd->memid = m.dispid;
    fd->funckind = FUNC_DISPATCH;
    fd->invkind = m.kind;
    fd->callconv = CC_STDCALL;
    // The offset follows from the row number: with 8-byte pointers row 0 is at 56 and row 1 at 64.
    // The rows must therefore stand in method-table order.
    fd->oVft = static_cast<SHORT>((7 + index) * sizeof(void*));
    // The count takes in the retval, which is described as the last parameter with its own flags.
    fd->cParams = m.paramCount;
    if (m.paramCount > 0) {
      fd->lprgelemdescParam = new (std::nothrow) ELEMDESC[m.paramCount]{};
      if (fd->lprgelemdescParam == nullptr) {
        // `*out` hasn't been written yet, so the half-built description has no other owner and
        // must be freed here.
        delete fd;
        return E_OUTOFMEMORY;
      }
      for (SHORT i = 0; i < m.paramCount; ++i) {
        fd->lprgelemdescParam[i].tdesc.vt = m.params[i].vt;
        fd->lprgelemdescParam[i].paramdesc.wParamFlags = m.params[i].flags;
      }
    }
    // The function itself returns a status code; the type of the logical result appears on the
    // retval parameter.
    fd->elemdescFunc.tdesc.vt = VT_HRESULT;
    *out = fd;
    return S_OK;
  }
  STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* fd) override {
    if (fd == nullptr) return;
    // The array goes first, since its pointer is lost with the structure. It is null for a member
    // without parameters, which delete[] accepts.
    delete[] fd->lprgelemdescParam;
    delete fd;
  }

  // Fills `names` with the member's name and then its parameters' names, up to maxNames. The
  // caller frees the strings.
  STDMETHODIMP GetNames(MEMBERID memid, BSTR* names, UINT maxNames, UINT* count) override {
    if (names == nullptr || count == nullptr) return E_POINTER;
    *count = 0;
    const MemberDesc* m = nullptr;
    // The first row with this DISPID wins. For a property it is whichever accessor the table lists
    // first, and its parameter names are the ones returned.
    for (UINT i = 0; i < m_desc.memberCount && m == nullptr; ++i)
      if (m_desc.members[i].dispid == memid) m = &m_desc.members[i];
    if (m == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    if (maxNames == 0) return S_OK;
    names[(*count)++] = SysAllocString(m->name);
    for (SHORT p = 0; p < m->paramCount && *count < maxNames; ++p) {
      if (m->params[p].name == nullptr) break;  // a property put's value has no name
      names[(*count)++] = SysAllocString(m->params[p].name);
    }
    return S_OK;
  }

  STDMETHODIMP GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    // Parameter ids come back as positions within the member, just as they do through IDispatch.
    return DispatchGetIDsOfNames(m_desc, names, count, ids);
  }

  STDMETHODIMP Invoke(PVOID instance, MEMBERID memid, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) override {
    // This method has no interface id of its own to pass on, and DispatchInvoke refuses anything
    // but IID_NULL. `instance` goes to the thunk unchanged, so it must be the pointer type the
    // thunk casts to.
    return DispatchInvoke(m_desc, instance, memid, IID_NULL, flags, params, result, excepInfo, argErr);
  }

  STDMETHODIMP GetDocumentation(MEMBERID memid, BSTR* name, BSTR* doc, DWORD* helpContext,
                                BSTR* helpFile) override {
    const OLECHAR* n = nullptr;
    const OLECHAR* d = nullptr;
    // MEMBERID_NIL asks about the interface itself rather than one of its members.
    if (memid == MEMBERID_NIL) {
      n = m_desc.name;
      d = m_desc.helpText;
    } else {
      const MemberDesc* m = nullptr;
      for (UINT i = 0; i < m_desc.memberCount && m == nullptr; ++i)
        if (m_desc.members[i].dispid == memid) m = &m_desc.members[i];
      if (m == nullptr) return TYPE_E_ELEMENTNOTFOUND;
      n = m->name;
      d = m->helpText;
    }
    // Each output is optional, and the caller frees the strings it asked for.
    if (name != nullptr) *name = SysAllocString(n);
    // A member without help text yields a null string and still succeeds.
    if (doc != nullptr) *doc = d != nullptr ? SysAllocString(d) : nullptr;
    if (helpContext != nullptr) *helpContext = 0;
    if (helpFile != nullptr) *helpFile = nullptr;
    return S_OK;
  }

  STDMETHODIMP GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  // The table describes functions only, and GetTypeAttr leaves cVars at zero, so no index can be
  // valid.
  STDMETHODIMP GetVarDesc(UINT, VARDESC**) override { return TYPE_E_ELEMENTNOTFOUND; }
  STDMETHODIMP GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
  STDMETHODIMP GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
  // GetVarDesc never hands out a description, so there is nothing to free.
  STDMETHODIMP_(void) ReleaseVarDesc(VARDESC*) override {}

 private:
  const InterfaceDesc& m_desc;
  // Starts at one, the reference that CreateDispatchTypeInfo gives to its caller.
  std::atomic<ULONG> m_refs{1};
};

}  // namespace

// The new object carries one reference, which the caller must release. When the allocation fails,
// `*out` is null.
HRESULT CreateDispatchTypeInfo(const InterfaceDesc& desc, ITypeInfo** out) {
  if (out == nullptr) return E_POINTER;
  *out = new (std::nothrow) TableTypeInfo(desc);
  return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace zemra::com
