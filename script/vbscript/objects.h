// Objects the engine itself makes: instances of script classes, host objects built from C++
// functions (the Err object, test hooks), and procedures handed out by GetRef. All are automation
// objects, so components and other engines can hold and call them; the interpreter reaches them
// directly, without the VARIANT round trip.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "script/vbscript/ast.h"
#include "script/vbscript/value.h"

namespace zemra::script::vbscript {


class Interpreter;

// A variable: shared so that ByRef parameters can alias it.
struct Variable {
  std::shared_ptr<Value> ref;
  bool isConst = false;
};

// The interface of objects that the interpreter calls directly.
extern const IID IID_IEngineObject;

class EngineObject : public IDispatch {
 public:
  EngineObject() = default;
  EngineObject(const EngineObject&) = delete;
  EngineObject& operator=(const EngineObject&) = delete;

  // Invokes a member by folded name: `flags` as IDispatch takes them; `putValue` for a property put.
  // Returns the member's value (Empty for a Sub). Throws ScriptError.
  virtual Value InvokeMember(const std::u16string& folded, WORD flags, std::vector<Value>& args,
                             const Value* putValue) = 0;
  // Names the object answers to, for GetIDsOfNames (folded); index = DISPID - 1.
  virtual bool FindMember(const std::u16string& folded) const = 0;
  virtual std::u16string TypeName() const = 0;

  STDMETHODIMP QueryInterface(REFIID riid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** out) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excep, UINT* argErr) override;

 protected:
  virtual ~EngineObject() = default;
  // Called when the last reference goes, before the object is deleted.
  virtual void OnFinalRelease() {}

 private:
  std::atomic<ULONG> m_refs{1};
  std::vector<std::u16string> m_dispNames;  // DISPID n+1 -> folded name, as handed out
};

// Returns the engine object behind `dispatch`, or null for foreign objects.
EngineObject* AsEngineObject(IDispatch* dispatch);

// An instance of a script class.
class ClassInstance : public EngineObject {
 public:
  ClassInstance(Interpreter* interp, std::shared_ptr<ClassDef> def);
  Value InvokeMember(const std::u16string& folded, WORD flags, std::vector<Value>& args,
                     const Value* putValue) override;
  bool FindMember(const std::u16string& folded) const override;
  std::u16string TypeName() const override { return m_def->name; }

  const ClassDef& Definition() const { return *m_def; }
  // The instance's field, or null.
  Variable* Field(const std::u16string& folded);
  // The procedure of the given name and kind, or null.
  const Procedure* FindProcedure(const std::u16string& folded, ProcKind kind) const;
  const Procedure* DefaultProcedure(bool forGet) const;
  void Detach() { m_interp = nullptr; }

 protected:
  void OnFinalRelease() override;

 private:
  Interpreter* m_interp;
  std::shared_ptr<ClassDef> m_def;
  std::unordered_map<std::u16string, Variable> m_fields;
};

// An object whose members are C++ functions.
class NativeObject : public EngineObject {
 public:
  using Getter = std::function<Value(std::vector<Value>& args)>;
  using Setter = std::function<void(std::vector<Value>& args, const Value& value)>;

  explicit NativeObject(std::u16string typeName) : m_typeName(std::move(typeName)) {}
  // Adds a member (name as written; matched without regard to case). A member named "" is the
  // default member.
  void Add(const std::u16string& name, Getter get, Setter put = nullptr);

  Value InvokeMember(const std::u16string& folded, WORD flags, std::vector<Value>& args,
                     const Value* putValue) override;
  bool FindMember(const std::u16string& folded) const override;
  std::u16string TypeName() const override { return m_typeName; }

 private:
  struct Member {
    Getter get;
    Setter put;
  };
  std::u16string m_typeName;
  std::unordered_map<std::u16string, Member> m_members;
};

}  // namespace zemra::script::vbscript
