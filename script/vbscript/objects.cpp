// Script class instances and native objects as automation objects.
#include "script/vbscript/objects.h"

#include "script/vbscript/convert.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/interpreter.h"

namespace zemra::script::vbscript {


// {5C1D4A7E-0B6F-4E1A-9A43-7E2B6C0D9F11}: private to the engine, never registered.
const IID IID_IEngineObject = {0x5c1d4a7e, 0x0b6f, 0x4e1a, {0x9a, 0x43, 0x7e, 0x2b, 0x6c, 0x0d, 0x9f, 0x11}};

// Asks for the private interface id, which foreign objects do not know. The result is borrowed: it
// stays valid only while the caller keeps its reference to `dispatch`.
EngineObject* AsEngineObject(IDispatch* dispatch) {
  if (dispatch == nullptr) return nullptr;
  void* out = nullptr;
  if (FAILED(dispatch->QueryInterface(IID_IEngineObject, &out)) || out == nullptr) return nullptr;
  auto* object = static_cast<EngineObject*>(out);
  object->Release();  // the caller holds its own reference through `dispatch`
  return object;
}

STDMETHODIMP EngineObject::QueryInterface(REFIID riid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IEngineObject) {
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// The count starts at 1, so whoever creates the object already owns a reference and must not add
// one for itself.
STDMETHODIMP_(ULONG) EngineObject::AddRef() { return ++m_refs; }

STDMETHODIMP_(ULONG) EngineObject::Release() {
  ULONG left = --m_refs;
  if (left == 0) {
    // Class_Terminate may take and drop references of its own.
    m_refs = 1;
    // With the count put back to 1, a reference taken and dropped in here goes 1, 2, 1. From 0 it
    // would reach 0 again and start a second final release.
    OnFinalRelease();
    delete this;
  }
  // Uses the local copy because the object, and m_refs with it, may be gone by now.
  return left;
}

// Reports no type information, so callers have to find members through GetIDsOfNames.
STDMETHODIMP EngineObject::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP EngineObject::GetTypeInfo(UINT, LCID, ITypeInfo** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// Hands out ids on demand. A name gets its position in m_dispNames plus one, so the first name
// asked for is 1, the next new one 2, and asking again in any case returns the same id. Entries
// must never be removed or reordered, since callers may keep ids. Starting at 1 leaves 0 free for
// DISPID_VALUE.
STDMETHODIMP EngineObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
  std::u16string folded = FoldName(names[0]);
  HRESULT hr = S_OK;
  // Names after the first would be named arguments, which are not supported. They make the call
  // return an error, yet the member's own id is still filled in.
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  if (!FindMember(folded)) {
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  for (size_t i = 0; i < m_dispNames.size(); ++i)
    if (m_dispNames[i] == folded) {
      ids[0] = static_cast<DISPID>(i + 1);
      return hr;
    }
  m_dispNames.push_back(folded);
  ids[0] = static_cast<DISPID>(m_dispNames.size());
  return hr;
}

// The automation entry for outside callers: turns the id back into a name and the VARIANTs into
// Values, calls InvokeMember, and translates the result or the ScriptError back.
STDMETHODIMP EngineObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* excep, UINT* argErr) {
  std::u16string folded;
  if (id == DISPID_VALUE) {
    // The empty name is how InvokeMember is asked for the default member.
    folded.clear();
  } else if (id > 0 && static_cast<size_t>(id) <= m_dispNames.size()) {
    folded = m_dispNames[id - 1];
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }
  std::vector<Value> args;
  Value putValue;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (params != nullptr && params->cArgs > 0) {
    // Arguments come last first; for a put, rgvarg[0] is the value and the rest are indexes.
    const UINT n = params->cArgs;
    if (put && FAILED(Value::FromVariant(params->rgvarg[0], &putValue))) return DISP_E_TYPEMISMATCH;
    const UINT first = put ? 1 : 0;
    // Walks backwards to restore written order. For o.p(1, 2) = 9 the array holds 9, 2, 1; the 9
    // has become putValue and args ends up as 1, 2.
    for (UINT i = n; i > first; --i) {
      Value v;
      if (FAILED(Value::FromVariant(params->rgvarg[i - 1], &v))) {
        // Reports the position in rgvarg, which is in reversed order, not the position as written.
        if (argErr) *argErr = i - 1;
        return DISP_E_TYPEMISMATCH;
      }
      args.push_back(std::move(v));
    }
  } else if (put) {
    return DISP_E_PARAMNOTOPTIONAL;
  }
  try {
    Value out = InvokeMember(folded, flags, args, put ? &putValue : nullptr);
    if (result != nullptr) return out.ToVariant(result);
    return S_OK;
  } catch (const ScriptError& e) {
    // An interruption is not turned into an ordinary automation error, so it goes on unwinding the
    // run.
    if (e.number == kErrTimeout) throw;
    if (excep != nullptr) {
      *excep = EXCEPINFO();
      // Script error numbers travel in the low word: 438 becomes 0x800A01B6. Numbers outside 0 to
      // 65535 are passed on unchanged by the next line.
      excep->scode = static_cast<SCODE>(0x800A0000u | (static_cast<uint32_t>(e.number) & 0xFFFF));
      if (e.number > 0xFFFF || e.number < 0) excep->scode = e.number;
      std::u16string text = e.description.empty() ? Utf16(ErrorText(e.number)) : e.description;
      // The strings in EXCEPINFO belong to the caller, who frees them.
      excep->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      if (!e.source.empty())
        excep->bstrSource = SysAllocStringLen(e.source.data(), static_cast<UINT>(e.source.size()));
    }
    return DISP_E_EXCEPTION;
  }
}

// --- script class instances ------------------------------------------------------------------

ClassInstance::ClassInstance(Interpreter* interp, std::shared_ptr<ClassDef> def)
    : m_interp(interp), m_def(std::move(def)) {
  // Each field gets a Value of its own at once, so `ref` is never null and the code below can
  // dereference it unchecked.
  for (const auto& f : m_def->fields) {
    Variable v;
    v.ref = std::make_shared<Value>();
    m_fields[f.folded] = std::move(v);
  }
}

// Does not look at visibility; callers serving outside access check isPublic themselves. The
// pointer stays good for the instance's life, as m_fields is filled only in the constructor.
Variable* ClassInstance::Field(const std::u16string& folded) {
  auto it = m_fields.find(folded);
  return it == m_fields.end() ? nullptr : &it->second;
}

// The kind matters because Property Get, Let and Set may share one name. Visibility is again left
// to the caller.
const Procedure* ClassInstance::FindProcedure(const std::u16string& folded, ProcKind kind) const {
  for (const auto& p : m_def->procedures) {
    if (p->folded != folded) continue;
    if (p->kind == kind) return p.get();
    // Function and Sub answer any call; Property Get answers a get.
    if ((kind == ProcKind::kFunction || kind == ProcKind::kSub) &&
        (p->kind == ProcKind::kFunction || p->kind == ProcKind::kSub))
      return p.get();
  }
  return nullptr;
}

const Procedure* ClassInstance::DefaultProcedure(bool forGet) const {
  // Default marks a name: its Property Let is the default put.
  for (const auto& p : m_def->procedures) {
    if (!p->isDefault) continue;
    // A get cannot be served by a Sub or a Property Let, as neither yields a value, so the class
    // then counts as having no default.
    if (forGet) return p->kind == ProcKind::kSub || p->kind == ProcKind::kPropertyLet ? nullptr : p.get();
    return FindProcedure(p->folded, ProcKind::kPropertyLet);
  }
  return nullptr;
}

// A private member answers false, so GetIDsOfNames reports it as unknown.
bool ClassInstance::FindMember(const std::u16string& folded) const {
  for (const auto& f : m_def->fields)
    if (f.folded == folded) return f.isPublic;
  for (const auto& p : m_def->procedures)
    if (p->folded == folded) return p->isPublic;
  return false;
}

// Handles the default member, then puts, then gets. Puts try property procedures before public
// fields, while gets try public fields first.
Value ClassInstance::InvokeMember(const std::u16string& folded, WORD flags, std::vector<Value>& args,
                                  const Value* putValue) {
  // Procedures need a live interpreter, and an instance can outlast it when something else still
  // holds a reference.
  if (m_interp == nullptr || !m_interp->Alive()) Throw(kErrNoSuchAction);
  auto toRefs = [](std::vector<Value>& values) {
    std::vector<std::shared_ptr<Value>> refs;
    // Each argument is copied into a new shared Value, so a ByRef parameter assigned by the
    // procedure does not change the caller's `args`.
    for (auto& v : values) refs.push_back(std::make_shared<Value>(v));
    return refs;
  };
  if (folded.empty()) {
    const Procedure* p = DefaultProcedure(putValue == nullptr);
    if (p == nullptr) Throw(kErrNoSuchMember);
    std::vector<Value> all = args;
    // The assigned value goes in as the last parameter, after any indexes: a default put of 7 at
    // index 3 calls the procedure with (3, 7).
    if (putValue) all.push_back(*putValue);
    auto refs = toRefs(all);
    return m_interp->CallProcedure(*p, this, refs);
  }
  if (putValue != nullptr) {
    const bool isSet = (flags & DISPATCH_PROPERTYPUTREF) != 0;
    const Procedure* p = FindProcedure(folded, isSet ? ProcKind::kPropertySet : ProcKind::kPropertyLet);
    // A plain assignment may fall back to Property Set when there is no Property Let. A Set
    // assignment never falls back to Let.
    if (p == nullptr && !isSet) p = FindProcedure(folded, ProcKind::kPropertySet);
    if (p != nullptr && p->isPublic) {
      std::vector<Value> all = args;
      all.push_back(*putValue);
      auto refs = toRefs(all);
      m_interp->CallProcedure(*p, this, refs);
      return Value();
    }
    for (const auto& f : m_def->fields)
      if (f.folded == folded && f.isPublic) {
        Variable* v = Field(folded);
        if (!args.empty()) {
          // An element put from outside the engine; the interpreter puts elements itself.
          if (!v->ref->IsArray()) Throw(kErrTypeMismatch);
          Throw(kErrNoSuchAction);
        }
        *v->ref = *putValue;
        return Value();
      }
    Throw(kErrNoSuchMember);
  }
  for (const auto& f : m_def->fields)
    if (f.folded == folded && f.isPublic) {
      Value v = *Field(folded)->ref;
      if (!args.empty()) {
        std::vector<Value> none;
        if (v.IsArray()) {
          // a.field(i): index the array.
          ArrayData* a = v.AsArray();
          // There must be one index for each dimension; a partial index is an error, not a slice.
          if (args.size() != a->upper.size()) Throw(kErrSubscript);
          size_t flat = 0;
          for (size_t d = 0; d < args.size(); ++d) {
            // An object used as an index is first reduced to its default value.
            int32_t i = ToLong(m_interp->Resolve(args[d]));
            if (i < 0 || i > a->upper[d]) Throw(kErrSubscript);
            // The last index varies fastest. With upper bounds (2, 3), element (1, 2) is 1 * 4 + 2
            // = 6, each bound being inclusive and counted from 0.
            flat = flat * static_cast<size_t>(a->upper[d] + 1) + static_cast<size_t>(i);
          }
          return a->items[flat];
        }
        // Arguments after a field that holds an object go to that object's default member.
        if (v.IsObject()) return m_interp->InvokeObject(v, u"", DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
        Throw(kErrTypeMismatch);
      }
      return v;
    }
  const Procedure* p = FindProcedure(folded, ProcKind::kPropertyGet);
  // Also finds a Sub, since FindProcedure lets Function and Sub stand in for each other.
  if (p == nullptr) p = FindProcedure(folded, ProcKind::kFunction);
  if (p == nullptr || !p->isPublic) Throw(kErrNoSuchMember);
  auto refs = toRefs(args);
  return m_interp->CallProcedure(*p, this, refs);
}

// Runs Class_Terminate while the fields still exist. It is called even when declared private, as
// isPublic is not checked here.
void ClassInstance::OnFinalRelease() {
  if (m_interp == nullptr || !m_interp->Alive()) return;
  const Procedure* p = FindProcedure(u"class_terminate", ProcKind::kSub);
  if (p == nullptr) return;
  std::vector<std::shared_ptr<Value>> none;
  try {
    m_interp->CallProcedure(*p, this, none);
  } catch (const ScriptError&) {
    // An error in Class_Terminate ends it quietly, as the object is going anyway.
  }
}

// --- native objects --------------------------------------------------------------------------

void NativeObject::Add(const std::u16string& name, Getter get, Setter put) {
  // Adding a name again, in whatever case, replaces the earlier member. Without a setter the
  // member is read-only.
  m_members[FoldName(name)] = Member{std::move(get), std::move(put)};
}

bool NativeObject::FindMember(const std::u16string& folded) const { return m_members.count(folded) != 0; }

Value NativeObject::InvokeMember(const std::u16string& folded, WORD flags, std::vector<Value>& args,
                                 const Value* putValue) {
  auto it = m_members.find(folded);
  if (it == m_members.end()) Throw(kErrNoSuchMember);
  if (putValue != nullptr) {
    // A put to a member without a setter is an error and is not silently dropped.
    if (!it->second.put) Throw(kErrWrongArgs);
    it->second.put(args, *putValue);
    return Value();
  }
  if (!it->second.get) Throw(kErrWrongArgs);
  (void)flags;
  // Method calls and property gets both end here, as the flags make no difference to a native
  // member.
  return it->second.get(args);
}

}  // namespace zemra::script::vbscript
