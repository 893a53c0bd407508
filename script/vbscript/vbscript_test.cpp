// What the conformance table cannot show: the engine against foreign automation objects, error
// lines, interruption from another thread, and objects released when script lets go of them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "script/vbscript/convert.h"
#include "script/vbscript/engine.h"

namespace zemra::script::vbscript {
using zemra::com::CComVariant;

namespace {

// A foreign automation object with one property, one method, a default member and a failing
// member, answered through IDispatch only.
class Foreign : public IDispatch {
 public:
  // Starts at 1 for the test's own local variable. Release never deletes, so a test can read the
  // count afterwards: back at 1 means the script kept no reference.
  ULONG m_refs = 1;
  std::u16string m_title = u"start";
  STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
  STDMETHODIMP_(ULONG) Release() override { return --m_refs; }
  STDMETHODIMP GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names are compared in folded form, so Title in a script matches u"title". The ids given here
  // are the ones Invoke tests for.
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    std::u16string n = FoldName(names[0]);
    if (n == u"title") *ids = 1;
    else if (n == u"join") *ids = 2;
    else if (n == u"fail") *ids = 3;
    else return DISP_E_UNKNOWNNAME;
    return S_OK;
  }
  STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                      UINT*) override {
    // The write must be tested before the read, because both use id 1 and the read branch does not
    // look at the flags.
    if (id == 1 && (flags & DISPATCH_PROPERTYPUT)) {
      // The new value is the single argument and is taken only as a BSTR, with no conversion.
      if (p->cArgs != 1 || p->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
      m_title.assign(p->rgvarg[0].bstrVal, SysStringLen(p->rgvarg[0].bstrVal));
      return S_OK;
    }
    // DISPID_VALUE is the default member, so Emit Thing prints the title.
    if (id == 1 || id == DISPID_VALUE) {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocStringLen(m_title.data(), static_cast<UINT>(m_title.size()));
      return S_OK;
    }
    if (id == 2) {  // Join(a, b): arguments arrive last first
      if (p->cArgs != 2) return DISP_E_BADPARAMCOUNT;
      // For Join(1, "b"), rgvarg[1] holds 1 and rgvarg[0] holds "b". Both are converted to
      // strings, giving "1+b", and the two CComVariants free the converted copies.
      CComVariant a, b;
      if (FAILED(VariantChangeType(&a, &p->rgvarg[1], 0, VT_BSTR)) ||
          FAILED(VariantChangeType(&b, &p->rgvarg[0], 0, VT_BSTR)))
        return DISP_E_TYPEMISMATCH;
      std::u16string joined = std::u16string(a.bstrVal) + u"+" + std::u16string(b.bstrVal);
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocString(joined.c_str());
      return S_OK;
    }
    if (id == 3) return E_ACCESSDENIED;
    return DISP_E_MEMBERNOTFOUND;
  }
};

struct Run {
  std::string out;
  ScriptError* error = nullptr;
};

// Runs code in a fresh engine and returns what Emit wrote, one line per call, including output
// from before an error. The error outputs are written only when a ScriptError is thrown; otherwise
// they keep the caller's values.
std::string RunWith(const std::string& code, Foreign* foreign, int* errorNumber = nullptr, int* errorLine = nullptr) {
  std::string out;
  Engine engine;
  engine.AddFunction(u"Emit", [&out](std::vector<Value>& args) {
    out += Utf8(ToString(args.at(0))) + "\n";
    return Value();
  });
  // Without a foreign object the name Thing is not registered at all.
  if (foreign) engine.AddNamedObject(u"Thing", foreign);
  try {
    engine.AddCode(Utf16(code), "test.vbs");
    engine.Run();
  } catch (const ScriptError& e) {
    if (errorNumber) *errorNumber = e.number;
    if (errorLine) *errorLine = e.line;
  }
  return out;
}

TEST(Engine, CallsForeignObjectsThroughDispatch) {
  Foreign thing;
  std::string out = RunWith(
      "Emit Thing.Title\n"
      "Thing.Title = \"changed\"\n"
      "Emit Thing.Title\n"
      "Emit Thing\n"
      "Emit Thing.Join(1, \"b\")\n"
      "Dim t : Set t = Thing\n"
      "Emit TypeName(t)\n"
      "Set t = Nothing\n",
      &thing);
  EXPECT_EQ(out, "start\nchanged\nchanged\n1+b\nObject\n");
  EXPECT_EQ(thing.m_title, u"changed");
  // The engine was destroyed when RunWith returned, so this count covers the engine's references
  // as well as the variable t.
  EXPECT_EQ(thing.m_refs, 1u) << "every reference the script took is released";
}

// A component's failure HRESULT reaches the script error unchanged, as a negative number. Two
// dispatch failures are translated instead: the unknown name becomes 438, and Join with one
// argument, DISP_E_BADPARAMCOUNT, becomes 450.
TEST(Engine, ForeignFailuresBecomeScriptErrors) {
  Foreign thing;
  int number = 0, line = 0;
  RunWith("x = 1\nThing.Fail\n", &thing, &number, &line);
  EXPECT_EQ(number, static_cast<int>(E_ACCESSDENIED));
  EXPECT_EQ(line, 2);
  std::string out = RunWith("On Error Resume Next\nThing.Missing\nEmit Err.Number\nThing.Join 1\nEmit Err.Number\n", &thing);
  EXPECT_EQ(out, "438\n450\n");
}

TEST(Engine, ErrorsCarryTheirLine) {
  int number = 0, line = 0;
  RunWith("a = 1\n\nb = 2\nc = 1 / 0\n", nullptr, &number, &line);
  EXPECT_EQ(number, 11);
  EXPECT_EQ(line, 4);
  RunWith("Sub S()\n  x = CInt(\"q\")\nEnd Sub\nS\n", nullptr, &number, &line);
  EXPECT_EQ(number, 13);
  EXPECT_EQ(line, 2);
  RunWith("x = 1\nIf x Then\n", nullptr, &number, &line);
  EXPECT_EQ(number, 1014);
}

// The loop has no exit of its own, so Run can come back only through the interrupt; if that
// stopped working, this test would hang instead of failing.
TEST(Engine, InterruptEndsARunawayLoopThatResumeNextCannotCatch) {
  Engine engine;
  engine.AddCode(u"On Error Resume Next\nDo\n  x = x + 1\nLoop\n", "loop.vbs");
  std::thread stopper([&engine] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine.Interrupt();
  });
  int number = 0;
  try {
    engine.Run();
  } catch (const ScriptError& e) {
    number = e.number;
  }
  // The thread uses engine and must be joined before either is destroyed; destroying a joinable
  // std::thread ends the process.
  stopper.join();
  EXPECT_EQ(number, kErrTimeout);
}

TEST(Engine, ObjectsGoWhenTheEngineGoes) {
  // Declared outside the block because Class_Terminate may still call Emit while the engine is
  // being destroyed. The expected order shows that kept stays alive past the last statement.
  std::string out;
  {
    Engine engine;
    engine.AddFunction(u"Emit", [&out](std::vector<Value>& args) {
      out += Utf8(ToString(args.at(0))) + "\n";
      return Value();
    });
    engine.AddCode(
        u"Class T\n Private Sub Class_Terminate()\n  Emit \"terminated\"\n End Sub\nEnd Class\n"
        u"Dim kept : Set kept = New T\nEmit \"ran\"\n",
        "t.vbs");
    engine.Run();
  }
  EXPECT_EQ(out, "ran\nterminated\n");
}

// The host finds Twice under the name "twice", so lookup ignores case. An unknown name makes Call
// return false instead of throwing, and no result is needed there.
TEST(Engine, GlobalProceduresCanBeCalledByTheHost) {
  Engine engine;
  engine.AddCode(u"Function Twice(n)\n Twice = n * 2\nEnd Function\n", "f.vbs");
  engine.Run();
  Value result;
  ASSERT_TRUE(engine.Call(u"twice", {Value::Integer(21)}, &result));
  EXPECT_EQ(result.AsInteger(), 42);
  EXPECT_FALSE(engine.Call(u"missing", {}, nullptr));
}

TEST(Engine, CreateObjectGoesThroughTheHostFactory) {
  Foreign thing;
  Engine engine;
  std::u16string asked;
  engine.SetObjectFactory([&](const std::u16string& progId, IDispatch** out) {
    asked = progId;
    if (progId != u"Test.Thing") return REGDB_E_CLASSNOTREG;
    // The factory hands over a reference the engine must release, hence the AddRef on a local
    // object.
    thing.AddRef();
    *out = &thing;
    return S_OK;
  });
  std::string out;
  engine.AddFunction(u"Emit", [&out](std::vector<Value>& args) {
    out += Utf8(ToString(args.at(0))) + "\n";
    return Value();
  });
  engine.AddCode(
      u"Set o = CreateObject(\"Test.Thing\")\nEmit o.Title\nSet o = Nothing\n"
      u"On Error Resume Next\nSet p = CreateObject(\"No.Such\")\nEmit Err.Number\n",
      "c.vbs");
  engine.Run();
  EXPECT_EQ(out, "start\n429\n");
  // The second request overwrote the first, which proves that the failing ProgID reached the
  // factory too; its REGDB_E_CLASSNOTREG shows up in the script as 429.
  EXPECT_EQ(asked, u"No.Such");
  // The engine still exists at this point, so it was Set o = Nothing, not the engine's
  // destruction, that released the object.
  EXPECT_EQ(thing.m_refs, 1u);
}

}  // namespace
}  // namespace zemra::script::vbscript
