// Runs parsed VBScript: scopes and variables, procedure calls with ByRef and ByVal, classes, late
// bound calls through IDispatch, the Err object and On Error Resume Next, and interruption.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/com/com_ptr.h"
#include "script/vbscript/ast.h"
#include "script/vbscript/errors.h"
#include "script/vbscript/objects.h"

namespace zemra::script::vbscript {

using zemra::com::CComPtr;

class Interpreter;

// A built-in function: its arguments as written (objects not yet resolved to their value).
using BuiltinFn = Value (*)(Interpreter& interp, std::vector<Value>& args);
struct Builtin {
  BuiltinFn fn;
  int minArgs;
  int maxArgs;
};
// The built-in function library (builtins.cpp), by folded name.
const std::unordered_map<std::u16string, Builtin>& Builtins();
// The built-in constants (vbCrLf, vbString, ...), by folded name.
const std::unordered_map<std::u16string, Value>& BuiltinConstants();

// Creates an object by ProgID for CreateObject and Server.CreateObject; returns an HRESULT.
using ObjectFactory = std::function<HRESULT(const std::u16string& progId, IDispatch** out)>;

class Interpreter {
 public:
  Interpreter();
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Declares a program's procedures and classes and runs its statements at global level.
  void RunProgram(std::unique_ptr<Program> program);
  // Evaluates an expression in the current scope (global when nothing runs).
  Value EvalText(const std::u16string& expression);
  // Runs statements in the current scope (Execute) or the global one (ExecuteGlobal).
  void ExecuteText(const std::u16string& source, bool global);

  void AddNamedObject(const std::u16string& name, IDispatch* object);
  void AddFunction(const std::u16string& name, NativeObject::Getter fn);
  void SetObjectFactory(ObjectFactory factory) { m_factory = std::move(factory); }
  // Ends the running program at its next statement with kErrTimeout; safe from any thread.
  void Interrupt() { m_interrupt = true; }

  // Calls a global Sub or Function by name (hooks such as Session_OnStart); false when none.
  bool CallGlobal(const std::u16string& name, std::vector<Value> args, Value* result);

  // Resolves an object to its default value (property get of DISPID_VALUE); other values pass.
  Value Resolve(const Value& v);
  // Calls member `name` of an object value; flags are DISPATCH_ flags.
  Value InvokeObject(const Value& object, const std::u16string& name, WORD flags, std::vector<Value>& args,
                     const Value* putValue = nullptr);
  Value CreateObject(const std::u16string& progId);
  Value GetRef(const std::u16string& name);

  // Runs a procedure with its arguments bound; for class members `me` is the instance.
  Value CallProcedure(const Procedure& proc, ClassInstance* me, std::vector<std::shared_ptr<Value>>& args);
  // Makes a new instance of a class (Class_Initialize run).
  Value NewInstance(const std::u16string& folded);

  // The Err object's state.
  struct ErrState {
    int32_t number = 0;
    std::u16string description, source, helpFile;
    int32_t helpContext = 0;
  };
  ErrState& Err() { return m_err; }
  void SetErr(const ScriptError& e);
  bool Alive() const { return m_alive; }
  // Output of a text compare option (StrComp etc. take their own argument).
  double Random(bool next, double seed = 0, bool haveSeed = false);
  void Randomize(double seed, bool haveSeed);

 private:
  enum class Flow { kNormal, kExitDo, kExitFor, kExitProc };
  struct Frame {
    std::unordered_map<std::u16string, Variable> locals;
    ClassInstance* me = nullptr;
    const Procedure* proc = nullptr;
    bool resumeNext = false;
    bool global = false;
    std::vector<Value> with;
  };

  void Declare(const Program& program);
  Flow ExecBlock(const Block& block);
  Flow Exec(const Stmt& s);
  Flow ExecFor(const Stmt& s);
  Flow ExecForEach(const Stmt& s);
  Flow ExecDo(const Stmt& s);
  void ExecDim(const Stmt& s);
  void ExecReDim(const Stmt& s);
  void ExecAssign(const Stmt& s, bool isSet);
  void ExecCall(const Stmt& s);
  void CheckInterrupt();

  Value Eval(const Expr& e);
  Value EvalName(const Expr& e, bool call, std::vector<Value>* args);
  Value EvalCall(const Expr& e);
  Value EvalMember(const Expr& e, std::vector<Value>* args, WORD flags);
  Value EvalObjectOf(const Expr& memberExpr);
  std::vector<Value> EvalArgs(const std::vector<ExprPtr>& args);
  // Arguments for a script procedure: ByRef parameters alias the variables written as arguments.
  std::vector<std::shared_ptr<Value>> BindArgs(const Procedure& proc, const std::vector<ExprPtr>& args,
                                               std::vector<std::function<void()>>* writeBacks);
  Value CallByName(const std::u16string& folded, const std::vector<ExprPtr>* argExprs, std::vector<Value>* values,
                   bool* found);
  Value IndexArray(const Value& array, const std::vector<Value>& indexes);
  Value* ElementRef(Value& array, const std::vector<Value>& indexes);

  Variable* FindVariable(const std::u16string& folded);
  Variable& DeclareVariable(const std::u16string& folded, Frame& frame);
  Frame& Top() { return *m_frames.back(); }
  Frame& Global() { return *m_frames.front(); }
  void AssignTo(const Expr& target, Value value, bool isSet);
  Value MakeArray(const std::vector<ExprPtr>& bounds, bool fixed);
  const std::vector<std::u16string>& HoistedNames(const Procedure& proc);
  const Procedure* FindGlobalProc(const std::u16string& folded) const;

  Frame m_globalFrame;
  std::vector<Frame*> m_frames;
  std::unordered_map<std::u16string, std::shared_ptr<Procedure>> m_procs;
  std::unordered_map<std::u16string, std::shared_ptr<ClassDef>> m_classes;
  std::unordered_map<std::u16string, Value> m_named;
  std::vector<std::unique_ptr<Program>> m_programs;
  std::unordered_map<const Procedure*, std::vector<std::u16string>> m_hoisted;
  ObjectFactory m_factory;
  ErrState m_err;
  CComPtr<IDispatch> m_errObject;
  bool m_optionExplicit = false;
  bool m_alive = true;
  std::atomic<bool> m_interrupt{false};
  int m_depth = 0;
  uint32_t m_rnd = 0x50000;
  double m_lastRnd = 0;
};

}  // namespace zemra::script::vbscript
