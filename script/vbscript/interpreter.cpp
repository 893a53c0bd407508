// The VBScript interpreter: statements, expressions, calls and scopes.
#include "script/vbscript/interpreter.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "script/vbscript/array_index.h"
#include "script/vbscript/convert.h"
#include "script/vbscript/enum_variant.h"
#include "script/vbscript/operators.h"
#include "script/vbscript/parser.h"

namespace zemra::script::vbscript {

using zemra::com::CComPtr;
using zemra::com::CComVariant;

// Runs parsed VBScript by walking its tree: Exec dispatches statements, Eval computes expressions,
// and both meet in CallProcedure, which pushes a Frame for the callee. Names are looked up through
// the top frame, the current class instance and the globals, then among procedures, built-ins and
// host objects. Leaving a loop or procedure travels upward as a Flow value, while errors travel as
// ScriptError until an ExecBlock whose frame has Resume Next stores them in m_err. Eval may return
// an object; code needing a plain value passes it through Resolve, and calls on objects go through
// InvokeObject.
const IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

constexpr int kMaxDepth = 1000;  // nested procedure calls before "Out of stack space"

// A negative constant is parsed as a negation around a literal, so -1 counts as a literal too. The
// answer feeds the CompareHints given to comparisons.
bool IsLiteral(const Expr& e) {
  return e.kind == ExprKind::kLiteral || (e.kind == ExprKind::kNegate && e.left->kind == ExprKind::kLiteral);
}

// Adds the name to the standard text, as in "Variable is undefined: 'total'". Returns the error so
// that the caller writes the throw.
ScriptError Named(int32_t number, const std::u16string& name) {
  ScriptError e(number);
  e.description = Utf16(ErrorText(number)) + u": '" + name + u"'";
  return e;
}

// Runs `f` when the scope ends, however it ends.
template <class F>
struct Finally {
  F f;
  ~Finally() { f(); }
};
// The result must be kept in a named variable; as a temporary it would run f at the end of that
// very statement.
template <class F>
Finally<F> MakeFinally(F f) {
  return Finally<F>{std::move(f)};
}

// Objects used as indexes are reduced to their default value first, and ToLong rounds half to
// even, so a(2.5) reads element 2.
std::vector<int32_t> ToIndexes(Interpreter& interp, const std::vector<Value>& values) {
  std::vector<int32_t> out;
  out.reserve(values.size());
  for (const auto& v : values) out.push_back(ToLong(interp.Resolve(v)));
  return out;
}

// Collects the Dim statements of a block and the blocks inside it: they exist before it runs.
void CollectDims(const Block& block, std::vector<const DimItem*>* out) {
  for (const auto& s : block) {
    if (s->kind == StmtKind::kDim)
      for (const auto& d : s->dims) out->push_back(&d);
    // Branches that may not be taken are searched as well, so a Dim inside an If declares its name
    // even when the condition is false.
    for (const auto& arm : s->arms) CollectDims(arm.body, out);
    for (const auto& arm : s->cases) CollectDims(arm.body, out);
    CollectDims(s->body, out);
  }
}

}  // namespace

Interpreter::Interpreter() {
  m_globalFrame.global = true;
  // The global frame stays at the bottom of the stack, so code running outside a procedure has a
  // top frame to use.
  m_frames.push_back(&m_globalFrame);
  auto* err = new NativeObject(u"ErrObject");
  auto number = [this](std::vector<Value>&) { return Value::Long(m_err.number); };
  auto setNumber = [this](std::vector<Value>&, const Value& v) { m_err.number = ToLong(Resolve(v)); };
  // The unnamed member is the default one, which lets script read Err as a number or assign to it
  // without writing .Number.
  err->Add(u"", number, setNumber);
  err->Add(u"Number", number, setNumber);
  err->Add(u"Description", [this](std::vector<Value>&) { return Value::String(m_err.description); },
           [this](std::vector<Value>&, const Value& v) { m_err.description = ToString(Resolve(v)); });
  err->Add(u"Source", [this](std::vector<Value>&) { return Value::String(m_err.source); },
           [this](std::vector<Value>&, const Value& v) { m_err.source = ToString(Resolve(v)); });
  err->Add(u"HelpFile", [this](std::vector<Value>&) { return Value::String(m_err.helpFile); },
           [this](std::vector<Value>&, const Value& v) { m_err.helpFile = ToString(Resolve(v)); });
  err->Add(u"HelpContext", [this](std::vector<Value>&) { return Value::Long(m_err.helpContext); },
           [this](std::vector<Value>&, const Value& v) { m_err.helpContext = ToLong(Resolve(v)); });
  err->Add(u"Clear", [this](std::vector<Value>& args) {
    if (!args.empty()) Throw(kErrWrongArgs);
    m_err = ErrState();
    return Value();
  });
  // Raise throws like a built-in failure, so Resume Next and the host treat both alike. Omitted
  // arguments arrive as error values and count as not given; SetErr later fills in an empty source
  // or description.
  err->Add(u"Raise", [this](std::vector<Value>& args) -> Value {
    if (args.empty() || args.size() > 5) Throw(kErrWrongArgs);
    auto given = [&](size_t i) { return i < args.size() && !(args[i].Type() == VType::kError); };
    int32_t n = ToLong(Resolve(args[0]));
    // Zero means "no error" in Err.Number, so it cannot be raised.
    if (n == 0) Throw(kErrInvalidCall);
    ScriptError e(n);
    e.source = given(1) ? ToString(Resolve(args[1])) : u"";
    e.description = given(2) ? ToString(Resolve(args[2])) : u"";
    // Stored directly because ScriptError has no field for it; SetErr leaves helpFile as it is, so
    // the value is still there once the error is caught.
    if (given(3)) m_err.helpFile = ToString(Resolve(args[3]));
    throw e;
  });
  m_errObject.Attach(err);
}

Interpreter::~Interpreter() {
  // Objects still held go now, while their Class_Terminate can still run.
  m_globalFrame.locals.clear();
  // The order matters: both maps are emptied while m_alive is still true and the parsed programs
  // still exist, as releasing an object can run script code.
  m_named.clear();
  m_alive = false;
  m_programs.clear();
}

void Interpreter::AddNamedObject(const std::u16string& name, IDispatch* object) {
  m_named[FoldName(name)] = Value::Object(object);
}

// The function is wrapped in an object whose unnamed member calls it and stored among the named
// objects. EvalName recognises the type name "Function" and calls it when it is used without
// arguments, so the two spellings must agree.
void Interpreter::AddFunction(const std::u16string& name, NativeObject::Getter fn) {
  auto* holder = new NativeObject(u"Function");
  // Host functions take values: an object with a default value arrives as that value.
  holder->Add(u"", [this, fn = std::move(fn)](std::vector<Value>& args) {
    for (auto& a : args) {
      // Nothing is passed through as it is, since Resolve would throw "Object required" for it.
      if (!a.IsObject() || a.AsObject() == nullptr) continue;
      try {
        a = Resolve(a);
      } catch (const ScriptError& e) {
        // An object without a default member is handed over as the object itself; other errors
        // from reading the default go to the script.
        if (e.number != kErrNoSuchMember) throw;
      }
    }
    return fn(args);
  });
  CComPtr<IDispatch> ref;
  ref.Attach(holder);
  m_named[FoldName(name)] = Value::Object(ref);
}

// Fills the fields that the thrower left empty. For a compile error the source is replaced even
// when one was given. The help fields are not touched.
void Interpreter::SetErr(const ScriptError& e) {
  m_err.number = e.number;
  m_err.description = e.description.empty() ? Utf16(ErrorText(e.number)) : e.description;
  m_err.source = e.source.empty() ? u"VBScript runtime error" : e.source;
  if (e.compile) m_err.source = u"VBScript compilation error";
}

void Interpreter::CheckInterrupt() {
  // A relaxed load is enough because the flag does not guard other data; a stop may merely be
  // noticed one check later.
  if (m_interrupt.load(std::memory_order_relaxed)) throw ScriptError(kErrTimeout);
}

// --- programs -------------------------------------------------------------------------------

void Interpreter::Declare(const Program& program) {
  // Option Explicit is switched on here and not off again, so it also applies to programs and
  // texts that run later. A procedure or class declared again replaces the earlier one of that
  // name.
  if (program.optionExplicit) m_optionExplicit = true;
  for (const auto& p : program.procedures) m_procs[p->folded] = p;
  for (const auto& c : program.classes) m_classes[c->folded] = c;
}

void Interpreter::RunProgram(std::unique_ptr<Program> program) {
  Declare(*program);
  Program* p = program.get();
  // Ownership moves to m_programs before anything runs, so the tree stays alive for procedures
  // called later, even when this run throws.
  m_programs.push_back(std::move(program));
  std::vector<const DimItem*> dims;
  CollectDims(p->body, &dims);
  for (const DimItem* d : dims) {
    Variable& v = DeclareVariable(d->folded, Global());
    // A variable that already holds an array keeps it. Without bounds the array is dynamic and may
    // be given a size by ReDim; with bounds it is fixed.
    if (d->isArray && !v.ref->IsArray()) *v.ref = MakeArray(d->bounds, !d->bounds.empty());
  }
  ExecBlock(p->body);
}

Value Interpreter::EvalText(const std::u16string& expression) {
  ExprPtr e = ParseExpression(expression);
  return Eval(*e);
}

// Runs text either in the global scope or in that of the running code. Its procedures and classes
// are declared globally in both cases, and the program is kept because those may be called later.
void Interpreter::ExecuteText(const std::u16string& source, bool global) {
  std::unique_ptr<Program> program = ParseProgram(source, "");
  Declare(*program);
  Program* p = program.get();
  m_programs.push_back(std::move(program));
  Frame& frame = global ? Global() : Top();
  std::vector<const DimItem*> dims;
  CollectDims(p->body, &dims);
  for (const DimItem* d : dims) {
    Variable& v = DeclareVariable(d->folded, frame);
    if (d->isArray && !v.ref->IsArray()) *v.ref = MakeArray(d->bounds, !d->bounds.empty());
  }
  // Name lookup starts at the top frame, so the global frame is pushed a second time to hide the
  // caller's locals while the text runs. If it is on top already there is nothing to hide.
  if (global && &frame != &Top()) {
    m_frames.push_back(&Global());
    auto pop = MakeFinally([this] { m_frames.pop_back(); });
    ExecBlock(p->body);
  } else {
    ExecBlock(p->body);
  }
}

// False means just that no such procedure exists; errors inside it are thrown. The arguments are
// moved into fresh values, so what the procedure assigns to its parameters does not come back to
// the host.
bool Interpreter::CallGlobal(const std::u16string& name, std::vector<Value> args, Value* result) {
  const Procedure* p = FindGlobalProc(FoldName(name));
  if (p == nullptr) return false;
  std::vector<std::shared_ptr<Value>> refs;
  for (auto& a : args) refs.push_back(std::make_shared<Value>(std::move(a)));
  Value r = CallProcedure(*p, nullptr, refs);
  if (result) *result = std::move(r);
  return true;
}

const Procedure* Interpreter::FindGlobalProc(const std::u16string& folded) const {
  auto it = m_procs.find(folded);
  return it == m_procs.end() ? nullptr : it->second.get();
}

// --- variables ------------------------------------------------------------------------------

Variable* Interpreter::FindVariable(const std::u16string& folded) {
  Frame& f = Top();
  auto it = f.locals.find(folded);
  if (it != f.locals.end()) return &it->second;
  if (f.me != nullptr) {
    if (Variable* field = f.me->Field(folded)) return field;
  }
  if (!f.global) {
    auto g = Global().locals.find(folded);
    if (g != Global().locals.end()) return &g->second;
  }
  return nullptr;
}

// Declaring an existing name keeps its value and its shared reference. That lets a Dim be
// processed twice, or repeat a parameter name, without losing what was passed in.
Variable& Interpreter::DeclareVariable(const std::u16string& folded, Frame& frame) {
  Variable& v = frame.locals[folded];
  if (!v.ref) v.ref = std::make_shared<Value>();
  return v;
}

const std::vector<std::u16string>& Interpreter::HoistedNames(const Procedure& proc) {
  auto it = m_hoisted.find(&proc);
  if (it != m_hoisted.end()) return it->second;
  std::vector<const DimItem*> dims;
  CollectDims(proc.body, &dims);
  std::vector<std::u16string> names;
  for (const DimItem* d : dims) names.push_back(d->folded);
  return m_hoisted[&proc] = std::move(names);
}

// Bounds are evaluated in the frame that is on top at the time and are the highest valid indexes,
// so Dim a(3) has four elements. The fixed flag is what makes ReDim fail and Erase keep the size.
Value Interpreter::MakeArray(const std::vector<ExprPtr>& bounds, bool fixed) {
  auto a = std::make_unique<ArrayData>();
  for (const auto& b : bounds) a->upper.push_back(ToLong(Resolve(Eval(*b))));
  a->items.resize(ArraySize(a->upper));
  a->fixed = fixed;
  return Value::Array(std::move(a));
}

// --- statements -----------------------------------------------------------------------------

Interpreter::Flow Interpreter::ExecBlock(const Block& block) {
  for (const auto& s : block) {
    CheckInterrupt();
    try {
      Flow f = Exec(*s);
      if (f != Flow::kNormal) return f;
    } catch (ScriptError& e) {
      // A time-out must end the run, so Resume Next does not apply to it.
      if (e.number == kErrTimeout) throw;
      // The innermost statement gets here first and sets the line; enclosing blocks see a line
      // other than 0 and leave it.
      if (e.line == 0) e.line = s->line;
      if (Top().resumeNext) {
        SetErr(e);
        continue;
      }
      throw;
    }
  }
  return Flow::kNormal;
}

// Null counts as false in a condition, whereas ToBoolean would fail on it with "Invalid use of
// Null".
static bool Truth(Interpreter& interp, const Value& v) {
  Value r = interp.Resolve(v);
  if (r.IsNull()) return false;
  return ToBoolean(r);
}

Interpreter::Flow Interpreter::Exec(const Stmt& s) {
  switch (s.kind) {
    case StmtKind::kDim:
    case StmtKind::kNop:
      return Flow::kNormal;
    case StmtKind::kReDim:
      ExecReDim(s);
      return Flow::kNormal;
    case StmtKind::kConst:
      for (const auto& d : s.dims) {
        // For a constant the parsed item keeps the value expression in the first slot of bounds.
        Value v = Resolve(Eval(*d.bounds[0]));
        Variable& var = DeclareVariable(d.folded, Top());
        *var.ref = std::move(v);
        // Set after the value has been stored; from then on AssignTo refuses the name and BindArgs
        // passes a copy.
        var.isConst = true;
      }
      return Flow::kNormal;
    case StmtKind::kAssign:
      ExecAssign(s, false);
      return Flow::kNormal;
    case StmtKind::kSet:
      ExecAssign(s, true);
      return Flow::kNormal;
    case StmtKind::kCall:
      ExecCall(s);
      return Flow::kNormal;
    case StmtKind::kIf:
      for (const auto& arm : s.arms) {
        // An arm without a condition is the Else part. The first arm that holds ends the
        // statement, so later conditions are not evaluated.
        if (arm.condition && !Truth(*this, Eval(*arm.condition))) continue;
        return ExecBlock(arm.body);
      }
      return Flow::kNormal;
    case StmtKind::kSelect: {
      // The subject is evaluated once, before the cases. Case values are evaluated in order until
      // one matches, so those after a match have no effect.
      Value subject = Resolve(Eval(*s.value));
      for (const auto& arm : s.cases) {
        // An arm with no values is Case Else and matches at once.
        bool match = arm.values.empty();
        for (const auto& v : arm.values) {
          Value candidate = Resolve(Eval(*v));
          CompareHints hints;
          hints.rightLiteral = IsLiteral(*v);
          hints.leftLiteral = IsLiteral(*s.value);
          if (Compare(subject, candidate, hints) == 0) {
            match = true;
            break;
          }
        }
        if (match) return ExecBlock(arm.body);
      }
      return Flow::kNormal;
    }
    case StmtKind::kFor:
      return ExecFor(s);
    case StmtKind::kForEach:
      return ExecForEach(s);
    case StmtKind::kDo:
      return ExecDo(s);
    case StmtKind::kWhile:
      for (;;) {
        // Needed although ExecBlock checks too: a loop with an empty body has no statement at
        // which it could be interrupted.
        CheckInterrupt();
        if (!Truth(*this, Eval(*s.value))) return Flow::kNormal;
        Flow f = ExecBlock(s.body);
        if (f != Flow::kNormal) return f;
      }
    case StmtKind::kExit:
      // Nothing jumps here: the Flow value is passed up through the enclosing blocks until the
      // matching loop turns it back into kNormal. kExitProc is passed on by the loops and ends
      // with the procedure's block.
      switch (s.exit) {
        case ExitKind::kDo: return Flow::kExitDo;
        case ExitKind::kFor: return Flow::kExitFor;
        default: return Flow::kExitProc;
      }
    case StmtKind::kOnErrorResumeNext:
      // The setting belongs to the current frame and so ends with the procedure. Both forms of On
      // Error also clear Err.
      Top().resumeNext = true;
      m_err = ErrState();
      return Flow::kNormal;
    case StmtKind::kOnErrorGoto0:
      Top().resumeNext = false;
      m_err = ErrState();
      return Flow::kNormal;
    case StmtKind::kErase: {
      Variable* v = FindVariable(s.dims[0].folded);
      if (v == nullptr || !v->ref->IsArray()) Throw(kErrTypeMismatch);
      ArrayData* a = v->ref->AsArray();
      // A fixed array keeps its size and has its elements set to Empty; a dynamic one loses its
      // dimensions and needs a ReDim before it is used again.
      if (a->fixed) {
        for (auto& item : a->items) item = Value();
      } else {
        a->upper.clear();
        a->items.clear();
      }
      return Flow::kNormal;
    }
    case StmtKind::kWith: {
      // The object is evaluated once and kept on the frame, so assigning to the variable inside
      // the block does not change what ".Name" refers to.
      Value target = Eval(*s.value);
      if (!target.IsObject()) Throw(kErrObjectRequired);
      Frame& frame = Top();
      frame.with.push_back(std::move(target));
      // Also runs on errors and on Exit, so a later ".Name" cannot reach an object whose With
      // block has ended.
      auto pop = MakeFinally([&frame] { frame.with.pop_back(); });
      return ExecBlock(s.body);
    }
  }
  return Flow::kNormal;
}

// Start, limit and step are evaluated once, but the variable is read again on each pass, so a
// change made by the body counts. After For i = 1 To 3 the variable is 4, the first value past the
// limit. With 3 To 1 and no Step the body is skipped, yet the variable is set to 3.
Interpreter::Flow Interpreter::ExecFor(const Stmt& s) {
  Value start = Resolve(Eval(*s.value));
  Value limit = Resolve(Eval(*s.limit));
  Value step = s.step ? Resolve(Eval(*s.step)) : Value::Integer(1);
  const double lim = ToDouble(limit), stepValue = ToDouble(step);
  // The result is not used: the call makes a start value that is not a number fail before the
  // variable is changed.
  ToDouble(start);
  AssignTo(*s.target, start, false);
  for (;;) {
    CheckInterrupt();
    const double current = ToDouble(Resolve(Eval(*s.target)));
    // A negative step counts down and ends below the limit. A step of 0 is treated as counting up,
    // so it repeats until the body leaves the loop or moves the variable past the limit.
    if (stepValue >= 0 ? current > lim : current < lim) return Flow::kNormal;
    Flow f = ExecBlock(s.body);
    if (f == Flow::kExitFor) return Flow::kNormal;
    if (f != Flow::kNormal) return f;
    // Added as script values and not as doubles, so the variable's type follows the rules of the +
    // operator.
    AssignTo(*s.target, ApplyBinary(BinaryOp::kAdd, Resolve(Eval(*s.target)), step), false);
  }
}

// Tries the sources in turn: an array, an engine object whose "_newenum" yields an array, a COM
// enumerator, and last a collection read through Count and Key. In each case the body gets one
// item at a time and the Flow result is handled alike.
Interpreter::Flow Interpreter::ExecForEach(const Stmt& s) {
  Value collection = Eval(*s.value);
  auto body = [&](const Value& item) -> Flow {
    // Looked up again for each item, because code run by the body may have declared a closer
    // variable of this name.
    Variable* v = FindVariable(s.target->folded);
    if (v == nullptr) {
      if (m_optionExplicit) throw Named(kErrUndefinedVariable, s.target->name);
      v = &DeclareVariable(s.target->folded, Top());
    }
    *v->ref = item;
    return ExecBlock(s.body);
  };
  if (collection.IsArray()) {
    // Walks a copy of the elements, so a body that erases, resizes or overwrites the array does
    // not disturb the loop.
    std::vector<Value> items = collection.AsArray()->items;
    for (const auto& item : items) {
      CheckInterrupt();
      Flow f = body(item);
      if (f == Flow::kExitFor) return Flow::kNormal;
      if (f != Flow::kNormal) return f;
    }
    return Flow::kNormal;
  }
  if (!collection.IsObject() || collection.AsObject() == nullptr) Throw(kErrNotCollection);
  if (EngineObject* eo = AsEngineObject(collection.AsObject())) {
    std::vector<Value> none;
    if (!eo->FindMember(u"_newenum")) Throw(kErrNotCollection);
    Value items = eo->InvokeMember(u"_newenum", DISPATCH_METHOD | DISPATCH_PROPERTYGET, none, nullptr);
    if (!items.IsArray()) Throw(kErrNotCollection);
    for (const auto& item : items.AsArray()->items) {
      CheckInterrupt();
      Flow f = body(item);
      if (f == Flow::kExitFor) return Flow::kNormal;
      if (f != Flow::kNormal) return f;
    }
    return Flow::kNormal;
  }
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  CComVariant enumerator;
  HRESULT hr = collection.AsObject()->Invoke(kDispidNewEnum, IID_NULL, LOCALE_USER_DEFAULT,
                                           DISPATCH_METHOD | DISPATCH_PROPERTYGET, &none, &enumerator, nullptr, nullptr);
  if (FAILED(hr) || (enumerator.vt != VT_UNKNOWN && enumerator.vt != VT_DISPATCH) || enumerator.punkVal == nullptr) {
    // A keyed collection without an enumerator (the page objects' Request.Form, Session.Contents):
    // its keys by position, Key(1) to Key(Count), as For Each gives them.
    std::vector<Value> none;
    int32_t count = 0;
    try {
      // Count is read once before the loop. An object without a usable Count is reported as no
      // collection, not with the error of the failed call.
      count = ToLong(Resolve(InvokeObject(collection, u"Count", DISPATCH_PROPERTYGET | DISPATCH_METHOD, none)));
    } catch (const ScriptError&) {
      Throw(kErrNotCollection);
    }
    for (int32_t i = 1; i <= count; ++i) {
      CheckInterrupt();
      std::vector<Value> index{Value::Long(i)};
      Value key = InvokeObject(collection, u"Key", DISPATCH_PROPERTYGET | DISPATCH_METHOD, index);
      Flow f = body(key);
      if (f == Flow::kExitFor) return Flow::kNormal;
      if (f != Flow::kNormal) return f;
    }
    return Flow::kNormal;
  }
  CComPtr<IEnumVARIANT> e;
  if (FAILED(enumerator.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e))) || !e)
    Throw(kErrNotCollection);
  for (;;) {
    CheckInterrupt();
    // Declared inside the loop so that its destructor frees the fetched item on every way out of a
    // pass.
    CComVariant next;
    ULONG fetched = 0;
    // Enumerators report the end with S_FALSE; other results that bring no item end the loop as
    // well.
    if (e->Next(1, &next, &fetched) != S_OK || fetched != 1) return Flow::kNormal;
    Value item;
    if (FAILED(Value::FromVariant(next, &item))) Throw(kErrTypeMismatch);
    Flow f = body(item);
    if (f == Flow::kExitFor) return Flow::kNormal;
    if (f != Flow::kNormal) return f;
  }
}

// The condition may stand at the top, at the bottom or be absent. At the bottom the body runs at
// least once; without one the loop ends by Exit, an error or an interrupt.
Interpreter::Flow Interpreter::ExecDo(const Stmt& s) {
  for (;;) {
    CheckInterrupt();
    if (s.conditionFirst) {
      bool c = Truth(*this, Eval(*s.value));
      if (s.until ? c : !c) return Flow::kNormal;
    }
    Flow f = ExecBlock(s.body);
    if (f == Flow::kExitDo) return Flow::kNormal;
    if (f != Flow::kNormal) return f;
    if (!s.conditionFirst && s.value) {
      bool c = Truth(*this, Eval(*s.value));
      if (s.until ? c : !c) return Flow::kNormal;
    }
  }
}

void Interpreter::ExecReDim(const Stmt& s) {
  for (const auto& d : s.dims) {
    Variable* v = FindVariable(d.folded);
    if (v == nullptr) v = &DeclareVariable(d.folded, Top());
    if (v->ref->IsArray() && v->ref->AsArray()->fixed) Throw(kErrArrayFixed);
    // The new bounds are computed while the old array is still in place, so ReDim Preserve
    // a(UBound(a) + 1) can ask for its size.
    Value fresh = MakeArray(d.bounds, false);
    if (s.preserve && v->ref->IsArray()) {
      ArrayData* old = v->ref->AsArray();
      ArrayData* now = fresh.AsArray();
      if (!old->upper.empty()) {
        // With Preserve the number of dimensions must stay the same and just the last may change
        // size. Both tests come before an element is moved, so a refused ReDim leaves the old
        // array whole.
        if (old->upper.size() != now->upper.size()) Throw(kErrSubscript);
        for (size_t i = 0; i + 1 < old->upper.size(); ++i)
          if (old->upper[i] != now->upper[i]) Throw(kErrSubscript);
        // Walk the old elements in order and copy those that still fit.
        std::vector<int32_t> idx(old->upper.size(), 0);
        for (size_t flat = 0; flat < old->items.size(); ++flat) {
          bool fits = true;
          for (size_t k = 0; k < idx.size(); ++k) fits = fits && idx[k] <= now->upper[k];
          // Shrinking a(4) to a(2) moves elements 0 to 2 and drops 3 and 4; growing leaves the
          // added elements Empty.
          if (fits) *ArrayElement(now, idx) = std::move(old->items[flat]);
          // Steps the indexes like a counter with the last one fastest: for a(1,2) that is (0,0),
          // (0,1), (0,2), (1,0). This must agree with the order in which ArrayElement lays out
          // items.
          for (size_t k = idx.size(); k-- > 0;) {
            if (++idx[k] <= old->upper[k]) break;
            idx[k] = 0;
          }
        }
      }
    }
    *v->ref = std::move(fresh);
  }
}

void Interpreter::ExecAssign(const Stmt& s, bool isSet) {
  // The right side is evaluated before the target, so its side effects show in the target's
  // indexes and object.
  Value value = Eval(*s.value);
  AssignTo(*s.target, std::move(value), isSet);
}

// Stores a value in a name, a member or an indexed expression. Without Set an object is replaced
// by its default value, so x = obj copies a value; with Set the value has to be an object, though
// Nothing is allowed.
void Interpreter::AssignTo(const Expr& target, Value value, bool isSet) {
  if (isSet) {
    if (!value.IsObject()) Throw(kErrObjectRequired);
  } else {
    value = Resolve(value);
  }
  const WORD putFlags = isSet ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT;
  switch (target.kind) {
    case ExprKind::kName: {
      // This also catches a function assigning its own result, since CallProcedure creates a local
      // variable with the function's name.
      if (Variable* v = FindVariable(target.folded)) {
        if (v->isConst) Throw(kErrIllegalAssignment);
        *v->ref = std::move(value);
        return;
      }
      Frame& f = Top();
      if (f.me != nullptr) {
        const Procedure* p =
            f.me->FindProcedure(target.folded, isSet ? ProcKind::kPropertySet : ProcKind::kPropertyLet);
        if (p != nullptr) {
          std::vector<std::shared_ptr<Value>> args{std::make_shared<Value>(std::move(value))};
          CallProcedure(*p, f.me, args);
          return;
        }
      }
      // A name that means a host object or a procedure is refused here. Otherwise a new variable
      // would be made that hides it from then on.
      if (m_named.count(target.folded) || FindGlobalProc(target.folded) != nullptr) Throw(kErrIllegalAssignment);
      if (m_optionExplicit) throw Named(kErrUndefinedVariable, target.name);
      *DeclareVariable(target.folded, f.global ? Global() : f).ref = std::move(value);
      return;
    }
    case ExprKind::kMember: {
      Value object = EvalObjectOf(target);
      std::vector<Value> none;
      InvokeObject(object, target.name, putFlags, none, &value);
      return;
    }
    case ExprKind::kCall: {
      const Expr& callee = *target.object;
      std::vector<Value> indexes = EvalArgs(target.args);
      if (callee.kind == ExprKind::kName) {
        if (Variable* v = FindVariable(callee.folded)) {
          if (v->ref->IsArray()) {
            if (v->isConst) Throw(kErrIllegalAssignment);
            *ArrayElement(v->ref->AsArray(), ToIndexes(*this, indexes)) = std::move(value);
            return;
          }
          if (v->ref->IsObject()) {
            InvokeObject(*v->ref, u"", putFlags, indexes, &value);
            return;
          }
          Throw(kErrTypeMismatch);
        }
        Frame& f = Top();
        if (f.me != nullptr) {
          const Procedure* p =
              f.me->FindProcedure(callee.folded, isSet ? ProcKind::kPropertySet : ProcKind::kPropertyLet);
          if (p != nullptr) {
            std::vector<std::shared_ptr<Value>> args;
            for (auto& i : indexes) args.push_back(std::make_shared<Value>(std::move(i)));
            // The assigned value goes after the indexes, as the last parameter of the property
            // procedure.
            args.push_back(std::make_shared<Value>(std::move(value)));
            CallProcedure(*p, f.me, args);
            return;
          }
        }
        auto named = m_named.find(callee.folded);
        if (named != m_named.end()) {
          InvokeObject(named->second, u"", putFlags, indexes, &value);
          return;
        }
        if (m_optionExplicit) throw Named(kErrUndefinedVariable, callee.name);
        Throw(kErrTypeMismatch);
      }
      if (callee.kind == ExprKind::kMember) {
        Value object = EvalObjectOf(callee);
        if (EngineObject* eo = AsEngineObject(object.AsObject())) {
          if (auto* ci = dynamic_cast<ClassInstance*>(eo)) {
            Variable* field = ci->Field(callee.folded);
            // An array held in a field of a class instance is indexed in place; in other cases the
            // indexes go along as arguments of a property put.
            if (field != nullptr && field->ref->IsArray() && ci->FindMember(callee.folded)) {
              *ArrayElement(field->ref->AsArray(), ToIndexes(*this, indexes)) = std::move(value);
              return;
            }
          }
        }
        InvokeObject(object, callee.name, putFlags, indexes, &value);
        return;
      }
      Value base = Eval(callee);
      if (!base.IsObject()) Throw(kErrTypeMismatch);
      InvokeObject(base, u"", putFlags, indexes, &value);
      return;
    }
    default:
      Throw(kErrIllegalAssignment);
  }
}

// Handles calls written as statements, where the result is dropped. Without an argument list a
// plain name, a member or a call expression is run as it stands; with one, the arguments are bound
// to the target here so that a procedure can change the caller's variables.
void Interpreter::ExecCall(const Stmt& s) {
  const Expr& target = *s.target;
  if (!s.argsGiven) {
    switch (target.kind) {
      case ExprKind::kName: {
        bool found = false;
        CallByName(target.folded, nullptr, nullptr, &found);
        if (found) return;
        auto named = m_named.find(target.folded);
        if (named != m_named.end()) {
          std::vector<Value> none;
          InvokeObject(named->second, u"", DISPATCH_METHOD, none);
          return;
        }
        // Nothing callable was found, so a name that is just a variable cannot stand alone as a
        // statement.
        if (FindVariable(target.folded) != nullptr) Throw(kErrTypeMismatch);
        if (m_optionExplicit) throw Named(kErrUndefinedVariable, target.name);
        throw Named(kErrTypeMismatch, target.name);
      }
      case ExprKind::kMember:
        EvalMember(target, nullptr, DISPATCH_METHOD);
        return;
      case ExprKind::kCall:
        EvalCall(target);
        return;
      default:
        Throw(kErrExpectedStatement);
    }
  }
  if (target.kind == ExprKind::kName) {
    bool found = false;
    CallByName(target.folded, &s.args, nullptr, &found);
    if (found) return;
    // CallByName evaluates arguments only after finding something to call, so they have not been
    // evaluated yet at this point and their side effects happen once.
    std::vector<Value> values = EvalArgs(s.args);
    if (Variable* v = FindVariable(target.folded)) {
      if (v->ref->IsObject()) {
        InvokeObject(*v->ref, u"", DISPATCH_METHOD, values);
        return;
      }
      Throw(kErrTypeMismatch);
    }
    auto named = m_named.find(target.folded);
    if (named != m_named.end()) {
      InvokeObject(named->second, u"", DISPATCH_METHOD, values);
      return;
    }
    if (m_optionExplicit) throw Named(kErrUndefinedVariable, target.name);
    throw Named(kErrTypeMismatch, target.name);
  }
  if (target.kind == ExprKind::kMember) {
    Value object = EvalObjectOf(target);
    if (object.IsObject() && object.AsObject() != nullptr) {
      // Public methods of script classes are called directly, since InvokeObject takes finished
      // values and could not pass variables by reference.
      if (auto* ci = dynamic_cast<ClassInstance*>(AsEngineObject(object.AsObject()))) {
        const Procedure* p = ci->FindProcedure(target.folded, ProcKind::kSub);
        if (p != nullptr && p->isPublic) {
          CComPtr<IDispatch> hold(object.AsObject());
          std::vector<std::function<void()>> writeBacks;
          auto refs = BindArgs(*p, s.args, &writeBacks);
          CallProcedure(*p, ci, refs);
          for (auto& w : writeBacks) w();
          return;
        }
      }
    }
    std::vector<Value> values = EvalArgs(s.args);
    InvokeObject(object, target.name, DISPATCH_METHOD, values);
    return;
  }
  Value base = Eval(target);
  std::vector<Value> values = EvalArgs(s.args);
  if (!base.IsObject()) Throw(kErrTypeMismatch);
  InvokeObject(base, u"", DISPATCH_METHOD, values);
}

// --- expressions ----------------------------------------------------------------------------

Value Interpreter::Eval(const Expr& e) {
  switch (e.kind) {
    case ExprKind::kLiteral: return e.literal;
    case ExprKind::kName: return EvalName(e, false, nullptr);
    case ExprKind::kMember: return EvalMember(e, nullptr, DISPATCH_PROPERTYGET | DISPATCH_METHOD);
    case ExprKind::kCall: return EvalCall(e);
    case ExprKind::kNegate: return Negate(Resolve(Eval(*e.left)));
    case ExprKind::kNot: return Not(Resolve(Eval(*e.left)));
    case ExprKind::kBinary: {
      // Both sides are evaluated before the operator is applied, for And and Or too, so the left
      // side cannot guard the right one.
      Value l = Resolve(Eval(*e.left));
      Value r = Resolve(Eval(*e.right));
      CompareHints hints;
      hints.leftLiteral = IsLiteral(*e.left);
      hints.rightLiteral = IsLiteral(*e.right);
      return ApplyBinary(e.op, l, r, hints);
    }
    case ExprKind::kIs: {
      Value l = Eval(*e.left), r = Eval(*e.right);
      if (!l.IsObject() || !r.IsObject()) Throw(kErrObjectRequired);
      if (l.AsObject() == nullptr || r.AsObject() == nullptr) return Value::Boolean(l.AsObject() == r.AsObject());
      // COM guarantees identity just for the IUnknown pointer; two other interface pointers may
      // differ although they belong to one object.
      CComPtr<IUnknown> a, b;
      l.AsObject()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
      r.AsObject()->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
      return Value::Boolean(a.p == b.p);
    }
    case ExprKind::kNew: return NewInstance(e.folded);
    case ExprKind::kNothing: return Value::Object(nullptr);
    case ExprKind::kMe:
      if (Top().me == nullptr) Throw(kErrObjectRequired);
      return Value::Object(Top().me);
    // Parentheses change nothing in the value, but the argument is then no longer a plain name, so
    // BindArgs passes it by value.
    case ExprKind::kParen: return Eval(*e.left);
    // The usual automation marker for an omitted argument, which InvokeObject passes on as
    // VT_ERROR.
    case ExprKind::kMissing: return Value::Error(DISP_E_PARAMNOTFOUND);
  }
  Throw(kErrSyntax);
}

Value Interpreter::EvalName(const Expr& e, bool, std::vector<Value>*) {
  // Variables come first, so they hide procedures, built-ins and host objects of the same name.
  // Inside a function its own name gives the result set so far, not another call.
  if (Variable* v = FindVariable(e.folded)) return *v->ref;
  bool found = false;
  Value r = CallByName(e.folded, nullptr, nullptr, &found);
  if (found) return r;
  if (e.folded == u"err") return Value::Object(m_errObject);
  auto named = m_named.find(e.folded);
  if (named != m_named.end()) {
    // A host function used without arguments is called; a host object is the object.
    if (EngineObject* eo = AsEngineObject(named->second.AsObject()))
      if (eo->TypeName() == u"Function") {
        std::vector<Value> none;
        return eo->InvokeMember(u"", DISPATCH_METHOD, none, nullptr);
      }
    return named->second;
  }
  auto c = BuiltinConstants().find(e.folded);
  if (c != BuiltinConstants().end()) return c->second;
  if (m_optionExplicit) throw Named(kErrUndefinedVariable, e.name);
  // Without Option Explicit an unknown name reads as Empty and is not declared by reading it.
  return Value();
}

std::vector<Value> Interpreter::EvalArgs(const std::vector<ExprPtr>& args) {
  std::vector<Value> out;
  out.reserve(args.size());
  for (const auto& a : args) out.push_back(Eval(*a));
  return out;
}

// Pairs argument expressions with parameters. A plain variable passed by reference shares its
// storage with the parameter, so assignments in the callee show at once. An array element gets a
// temporary whose value is copied back by writeBacks, which the caller must run after the call.
// Other arguments are fresh values.
std::vector<std::shared_ptr<Value>> Interpreter::BindArgs(const Procedure& proc, const std::vector<ExprPtr>& args,
                                                          std::vector<std::function<void()>>* writeBacks) {
  if (args.size() != proc.params.size()) Throw(kErrWrongArgs);
  std::vector<std::shared_ptr<Value>> refs;
  refs.reserve(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const Expr& a = *args[i];
    if (!proc.params[i].byVal) {
      if (a.kind == ExprKind::kName) {
        Variable* v = FindVariable(a.folded);
        // An unknown name becomes an Empty variable here, so that the callee can hand a result
        // back through it. Global procedures, host objects, built-ins and constants are excluded
        // because they have to be evaluated instead.
        if (v == nullptr && !m_optionExplicit && FindGlobalProc(a.folded) == nullptr && !m_named.count(a.folded) &&
            !Builtins().count(a.folded) && !BuiltinConstants().count(a.folded) && a.folded != u"err") {
          v = &DeclareVariable(a.folded, Top());
        }
        if (v != nullptr && !v->isConst) {
          refs.push_back(v->ref);
          continue;
        }
      } else if (a.kind == ExprKind::kCall && a.object->kind == ExprKind::kName) {
        Variable* v = FindVariable(a.object->folded);
        if (v != nullptr && v->ref->IsArray()) {
          std::vector<int32_t> idx = ToIndexes(*this, EvalArgs(a.args));
          auto temp = std::make_shared<Value>(*ArrayElement(v->ref->AsArray(), idx));
          std::shared_ptr<Value> array = v->ref;
          // The callee may resize or erase the array, so no pointer into it is kept: the lambda
          // holds the array's variable and the indexes, and finds the element again. If the call
          // throws, nothing is written back.
          writeBacks->push_back([array, idx, temp] {
            if (array->IsArray()) *ArrayElement(array->AsArray(), idx) = *temp;
          });
          refs.push_back(temp);
          continue;
        }
      }
    }
    refs.push_back(std::make_shared<Value>(Eval(a)));
  }
  return refs;
}

// Looks for a property or function of the current instance, then a global procedure, then a
// built-in. If none exists *found is false and no argument has been evaluated, so the caller can
// go on trying other meanings. Arguments come either as expressions, bound by reference where
// possible, or as finished values, which are copied.
Value Interpreter::CallByName(const std::u16string& folded, const std::vector<ExprPtr>* argExprs,
                              std::vector<Value>* values, bool* found) {
  static const std::vector<ExprPtr> kNone;
  const std::vector<ExprPtr>& exprs = argExprs ? *argExprs : kNone;
  *found = true;
  Frame& f = Top();
  const Procedure* p = nullptr;
  ClassInstance* me = nullptr;
  if (f.me != nullptr) {
    p = f.me->FindProcedure(folded, ProcKind::kPropertyGet);
    if (p == nullptr) p = f.me->FindProcedure(folded, ProcKind::kFunction);
    if (p != nullptr) me = f.me;
  }
  if (p == nullptr) p = FindGlobalProc(folded);
  if (p != nullptr) {
    std::vector<std::function<void()>> writeBacks;
    std::vector<std::shared_ptr<Value>> refs;
    if (values != nullptr) {
      if (values->size() != p->params.size()) Throw(kErrWrongArgs);
      for (auto& v : *values) refs.push_back(std::make_shared<Value>(v));
    } else {
      refs = BindArgs(*p, exprs, &writeBacks);
    }
    // me is a bare pointer. Without this reference a method that drops the last variable holding
    // its object would free it while still running.
    CComPtr<IDispatch> hold(me);
    Value r = CallProcedure(*p, me, refs);
    for (auto& w : writeBacks) w();
    return r;
  }
  auto b = Builtins().find(folded);
  if (b != Builtins().end()) {
    std::vector<Value> args = values ? *values : EvalArgs(exprs);
    if (static_cast<int>(args.size()) < b->second.minArgs || static_cast<int>(args.size()) > b->second.maxArgs)
      Throw(kErrWrongArgs);
    return b->second.fn(*this, args);
  }
  *found = false;
  return Value();
}

Value Interpreter::EvalCall(const Expr& e) {
  const Expr& callee = *e.object;
  if (callee.kind == ExprKind::kName) {
    Variable* v = FindVariable(callee.folded);
    // Inside a function its name is also the result variable. In Fact = n * Fact(n - 1) the lookup
    // finds that local, which holds neither an array nor an object, so the name is taken as a
    // recursive call and not as an index. Once the result is an array or object, the parentheses
    // index it.
    const bool ownResult = v != nullptr && Top().proc != nullptr && Top().proc->folded == callee.folded &&
                           Top().locals.count(callee.folded) && !v->ref->IsArray() && !v->ref->IsObject();
    if (v != nullptr && !ownResult) {
      if (v->ref->IsArray()) return *ArrayElement(v->ref->AsArray(), ToIndexes(*this, EvalArgs(e.args)));
      if (v->ref->IsObject()) {
        std::vector<Value> values = EvalArgs(e.args);
        // A copy, so the object stays referenced even if the call assigns something else to the
        // variable.
        Value object = *v->ref;
        return InvokeObject(object, u"", DISPATCH_METHOD | DISPATCH_PROPERTYGET, values);
      }
      // Empty parentheses after a simple variable just give its value; with arguments there is
      // nothing to index.
      if (e.args.empty()) return *v->ref;
      throw Named(kErrTypeMismatch, callee.name);
    }
    bool found = false;
    Value r = CallByName(callee.folded, &e.args, nullptr, &found);
    if (found) return r;
    if (callee.folded == u"err") {
      std::vector<Value> values = EvalArgs(e.args);
      return InvokeObject(Value::Object(m_errObject), u"", DISPATCH_PROPERTYGET, values);
    }
    auto named = m_named.find(callee.folded);
    if (named != m_named.end()) {
      std::vector<Value> values = EvalArgs(e.args);
      Value object = named->second;
      return InvokeObject(object, u"", DISPATCH_METHOD | DISPATCH_PROPERTYGET, values);
    }
    if (m_optionExplicit && e.args.empty()) throw Named(kErrUndefinedVariable, callee.name);
    throw Named(kErrTypeMismatch, callee.name);
  }
  if (callee.kind == ExprKind::kMember) {
    Value object = EvalObjectOf(callee);
    if (object.IsObject() && object.AsObject() != nullptr) {
      if (auto* ci = dynamic_cast<ClassInstance*>(AsEngineObject(object.AsObject()))) {
        const Procedure* p = ci->FindProcedure(callee.folded, ProcKind::kPropertyGet);
        // A property of the class is preferred to a function. Members that are not public fall
        // through to InvokeObject.
        if (p == nullptr) p = ci->FindProcedure(callee.folded, ProcKind::kFunction);
        if (p != nullptr && p->isPublic) {
          CComPtr<IDispatch> hold(object.AsObject());
          std::vector<std::function<void()>> writeBacks;
          auto refs = BindArgs(*p, e.args, &writeBacks);
          Value r = CallProcedure(*p, ci, refs);
          for (auto& w : writeBacks) w();
          return r;
        }
      }
    }
    std::vector<Value> values = EvalArgs(e.args);
    return InvokeObject(object, callee.name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, values);
  }
  Value base = Eval(callee);
  std::vector<Value> values = EvalArgs(e.args);
  // Covers an index applied to a result, such as a second pair of parentheses after a call that
  // returned an array.
  if (base.IsArray()) return *ArrayElement(base.AsArray(), ToIndexes(*this, values));
  if (base.IsObject()) return InvokeObject(base, u"", DISPATCH_METHOD | DISPATCH_PROPERTYGET, values);
  Throw(kErrTypeMismatch);
}

Value Interpreter::EvalObjectOf(const Expr& member) {
  if (member.object == nullptr) {
    for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it) {
      if (!(*it)->with.empty()) return (*it)->with.back();
      // The search stops at a procedure's frame, so a procedure does not see its caller's With.
      // Global frames are passed over, which lets text run by ExecuteText in the global scope
      // reach the With of the code that started it.
      if (!(*it)->global) break;
    }
    Throw(kErrUnqualifiedReference);
  }
  Value v = Eval(*member.object);
  if (!v.IsObject()) Throw(kErrObjectRequired);
  return v;
}

Value Interpreter::EvalMember(const Expr& e, std::vector<Value>* args, WORD flags) {
  Value object = EvalObjectOf(e);
  std::vector<Value> none;
  return InvokeObject(object, e.name, flags, args ? *args : none);
}

// Follows default members until a plain value appears, since a default may itself be an object.
// After nine steps that still end in an object it gives up with "Type mismatch", so an object that
// returns itself cannot loop forever.
Value Interpreter::Resolve(const Value& v) {
  if (!v.IsObject()) return v;
  Value current = v;
  for (int depth = 0; current.IsObject(); ++depth) {
    if (current.AsObject() == nullptr) Throw(kErrObjectRequired);
    if (depth > 8) Throw(kErrTypeMismatch);
    std::vector<Value> none;
    Value next = InvokeObject(current, u"", DISPATCH_PROPERTYGET | DISPATCH_METHOD, none);
    current = std::move(next);
  }
  return current;
}

// The one way into objects. Engine objects are called directly with the folded name; others go
// through IDispatch, with values converted to VARIANTs and back. An empty name means the default
// member, and putValue marks a property assignment.
Value Interpreter::InvokeObject(const Value& object, const std::u16string& name, WORD flags, std::vector<Value>& args,
                                const Value* putValue) {
  if (!object.IsObject() || object.AsObject() == nullptr) Throw(kErrObjectRequired);
  IDispatch* dispatch = object.AsObject();
  // Keeps the object alive during the call, which may release the variable it came from.
  CComPtr<IDispatch> hold(dispatch);
  if (EngineObject* eo = AsEngineObject(dispatch)) return eo->InvokeMember(FoldName(name), flags, args, putValue);

  DISPID id = DISPID_VALUE;
  if (!name.empty()) {
    std::u16string copy = name;
    LPOLESTR names[1] = {&copy[0]};
    if (FAILED(dispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
      ScriptError e(kErrNoSuchMember);
      e.description = Utf16(ErrorText(kErrNoSuchMember)) + u": '" + name + u"'";
      throw e;
    }
  }
  // Arguments go last first; a put's value goes first, named DISPID_PROPERTYPUT.
  const size_t n = args.size() + (putValue ? 1 : 0);
  std::vector<VARIANT> vargs(n);
  size_t made = 0;
  auto clearArgs = MakeFinally([&] {
    for (size_t i = 0; i < made; ++i) VariantClear(&vargs[i]);
  });
  if (putValue) {
    if (FAILED(putValue->ToVariant(&vargs[0]))) Throw(kErrTypeMismatch);
    made = 1;
  }
  for (size_t i = 0; i < args.size(); ++i) {
    // For obj.Item(a, b) = v, n is 3: v sits in slot 0, a goes to slot 2 and b to slot 1.
    VARIANT& slot = vargs[n - 1 - i];
    if (args[i].Type() == VType::kError && args[i].AsScode() == DISP_E_PARAMNOTFOUND) {
      VariantInit(&slot);
      slot.vt = VT_ERROR;
      slot.scode = DISP_E_PARAMNOTFOUND;
    } else if (FAILED(args[i].ToVariant(&slot))) {
      Throw(kErrTypeMismatch);
    }
    ++made;
  }
  made = n;
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params = {n ? vargs.data() : nullptr, putValue ? &putId : nullptr, static_cast<UINT>(n),
                       putValue ? 1u : 0u};
  CComVariant result;
  EXCEPINFO excep = EXCEPINFO();
  UINT argErr = 0;
  HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, putValue ? nullptr : &result,
                                &excep, &argErr);
  // The test for DISPID_VALUE ends the recursion: the retry below uses the empty name and
  // therefore cannot come back here.
  if (FAILED(hr) && !args.empty() && id != DISPID_VALUE &&
      (hr == DISP_E_BADPARAMCOUNT || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_MEMBERNOTFOUND)) {
    // obj.Items(key): an object whose member takes no index hands out a collection, and the index
    // goes to that collection's default member.
    std::vector<Value> none;
    Value collection;
    bool gotCollection = false;
    // A failure here is dropped on purpose, so that the script sees the error of its own call and
    // not that of the attempt.
    try {
      collection = InvokeObject(object, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, none);
      gotCollection = collection.IsObject() && collection.AsObject() != nullptr;
    } catch (const ScriptError&) {
    }
    if (gotCollection) {
      // These strings belong to the failed call, whose error is now discarded, and have to be
      // freed before returning.
      SysFreeString(excep.bstrDescription);
      SysFreeString(excep.bstrSource);
      SysFreeString(excep.bstrHelpFile);
      return InvokeObject(collection, u"", flags, args, putValue);
    }
  }
  if (FAILED(hr)) {
    ScriptError e(ErrorFromHresult(hr));
    if (hr == DISP_E_EXCEPTION) {
      // A server may put off filling in the texts, so this must run before they are read.
      if (excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
      // A server fills in either scode or wCode, so wCode is taken when scode is 0.
      e.number = excep.scode != 0 ? ErrorFromHresult(excep.scode) : excep.wCode;
      if (excep.bstrDescription) e.description.assign(excep.bstrDescription, SysStringLen(excep.bstrDescription));
      if (excep.bstrSource) e.source.assign(excep.bstrSource, SysStringLen(excep.bstrSource));
    }
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);
    throw e;
  }
  Value out;
  if (FAILED(Value::FromVariant(result, &out))) Throw(kErrTypeMismatch);
  return out;
}

// Runs a procedure in a new frame with already bound arguments, whose number must match exactly.
// ByVal parameters get a copy, others share the caller's value. me is null for procedures outside
// a class.
Value Interpreter::CallProcedure(const Procedure& proc, ClassInstance* me, std::vector<std::shared_ptr<Value>>& args) {
  if (args.size() != proc.params.size()) Throw(kErrWrongArgs);
  if (m_depth >= kMaxDepth) Throw(kErrOutOfStack);
  Frame frame;
  frame.me = me;
  frame.proc = &proc;
  for (size_t i = 0; i < args.size(); ++i) {
    Variable v;
    v.ref = proc.params[i].byVal ? std::make_shared<Value>(*args[i]) : args[i];
    frame.locals[proc.params[i].folded] = std::move(v);
  }
  const bool returns = proc.kind == ProcKind::kFunction || proc.kind == ProcKind::kPropertyGet;
  // The result lives in a local named after the function and starts as Empty, which is what a
  // function that assigns nothing returns. A parameter of the same name takes its place.
  if (returns && !frame.locals.count(proc.folded)) frame.locals[proc.folded].ref = std::make_shared<Value>();
  // The stack holds a pointer to a local object. pop is declared after frame and so is destroyed
  // first, which removes the pointer before the frame goes, on errors too.
  m_frames.push_back(&frame);
  ++m_depth;
  auto pop = MakeFinally([this] {
    m_frames.pop_back();
    --m_depth;
  });
  // Dim'd names exist from the start of the procedure; arrays get their bounds there.
  std::vector<const DimItem*> dims;
  CollectDims(proc.body, &dims);
  for (const DimItem* d : dims) {
    Variable& v = DeclareVariable(d->folded, frame);
    if (d->isArray && !v.ref->IsArray()) *v.ref = MakeArray(d->bounds, !d->bounds.empty());
  }
  ExecBlock(proc.body);
  if (!returns) return Value();
  return *frame.locals[proc.folded].ref;
}

Value Interpreter::NewInstance(const std::u16string& folded) {
  auto it = m_classes.find(folded);
  if (it == m_classes.end()) Throw(kErrClassNotDefined);
  auto* instance = new ClassInstance(this, it->second);
  CComPtr<IDispatch> ref;
  // Attach takes over the first reference before script runs, so the instance is released if an
  // array bound or Class_Initialize fails.
  ref.Attach(instance);
  for (const auto& f : it->second->fields)
    if (f.isArray) *instance->Field(f.folded)->ref = MakeArray(f.bounds, !f.bounds.empty());
  if (const Procedure* init = instance->FindProcedure(u"class_initialize", ProcKind::kSub)) {
    std::vector<std::shared_ptr<Value>> none;
    CallProcedure(*init, instance, none);
  }
  return Value::Object(ref);
}

// Without a factory, on a failure code and on a null result alike, script sees error 429 with the
// ProgID in its text. The factory hands over a reference, which Attach takes without adding
// another.
Value Interpreter::CreateObject(const std::u16string& progId) {
  if (!m_factory) throw Named(kErrCannotCreate, progId);
  IDispatch* created = nullptr;
  HRESULT hr = m_factory(progId, &created);
  if (FAILED(hr) || created == nullptr) throw Named(kErrCannotCreate, progId);
  CComPtr<IDispatch> ref;
  ref.Attach(created);
  return Value::Object(ref);
}

Value Interpreter::GetRef(const std::u16string& name) {
  std::u16string folded = FoldName(name);
  auto it = m_procs.find(folded);
  if (it == m_procs.end()) Throw(kErrInvalidCall);
  // The shared pointer ties the result to this very procedure: declaring the name again later does
  // not change what an existing reference calls.
  std::shared_ptr<Procedure> proc = it->second;
  auto* ref = new NativeObject(u"Object");
  ref->Add(u"", [this, proc](std::vector<Value>& args) {
    std::vector<std::shared_ptr<Value>> refs;
    for (auto& a : args) refs.push_back(std::make_shared<Value>(a));
    return CallProcedure(*proc, nullptr, refs);
  });
  CComPtr<IDispatch> hold;
  hold.Attach(ref);
  return Value::Object(hold);
}

// The generator of Rnd: a 24-bit linear congruence, as the language has always had it.
double Interpreter::Random(bool next, double seed, bool haveSeed) {
  // A negative seed replaces the state entirely, so the same negative number gives the same result
  // each time.
  if (haveSeed && seed < 0) {
    float f = static_cast<float>(seed);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    m_rnd = (bits + (bits >> 24)) & 0xFFFFFF;
  }
  // A seed of 0 asks for the previous number again and does not advance the sequence.
  if (haveSeed && seed == 0) return m_lastRnd;
  if (next || (haveSeed && seed != 0)) {
    // Keeping the low 24 bits makes wrap-around in the product harmless. From state 0 the next is
    // 0xC39EC3 = 12820163, and dividing by 2^24 gives about 0.7641; the result is below 1 because
    // the state stays under 2^24.
    m_rnd = (m_rnd * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    m_lastRnd = static_cast<double>(m_rnd) / 16777216.0;
  }
  return m_lastRnd;
}

void Interpreter::Randomize(double seed, bool haveSeed) {
  if (!haveSeed) {
    // Without a seed the time of day in seconds plus the processor time used is taken.
    seed = static_cast<double>(std::time(nullptr) % 86400) + static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
  }
  uint64_t bits;
  std::memcpy(&bits, &seed, sizeof bits);
  uint32_t high = static_cast<uint32_t>(bits >> 32);
  // Folds the upper half of the double into 16 bits and places them above the low byte. For a seed
  // of 1 the upper half is 0x3FF00000, which gives 0x3FF000.
  uint32_t mixed = ((high & 0xFFFF) ^ (high >> 16)) << 8;
  // The low byte of the old state survives, so the same seed repeats a sequence only if that byte
  // is the same too.
  m_rnd = (m_rnd & 0xFF) | (mixed & 0xFFFF00);
}

}  // namespace zemra::script::vbscript
