// The JScript engine with an automation object: members by name both ways, values converted,
// failing HRESULTs as catchable errors, byte arrays, objects released, and interruption.
#include "script/jscript/jscript_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "platform/asp/automation_object.h"
#include "platform/com/utf.h"

namespace zemra::script::jscript {

namespace {

// Records what script hands it and answers with values of each kind.
class Probe final : public asp::AutomationObject<IDispatch> {
 public:
  // The numbers in this table are the dispatch ids that the switch in Call tests, so a new member
  // needs a row here and a case there. The member kind tells a property, which script may also
  // assign, from a method.
  Probe()
      : AutomationObject(IID_IDispatch, {{"Item", 0, asp::MemberKind::kProperty},
                                         {"Name", 1, asp::MemberKind::kProperty},
                                         {"Echo", 2, asp::MemberKind::kMethod},
                                         {"Fail", 3, asp::MemberKind::kMethod},
                                         {"Bytes", 4, asp::MemberKind::kMethod},
                                         {"Child", 5, asp::MemberKind::kProperty},
                                         {"Log", 6, asp::MemberKind::kMethod},
                                         {"NullText", 7, asp::MemberKind::kMethod}}) {}
  std::string name = "probe";
  std::vector<std::string> log;
  std::map<std::string, std::string> values;
  // Counts living probes. The constructor leaves it alone, so whoever creates a Probe adds one by
  // hand, and only the destructor takes one off.
  static int alive;
  ~Probe() override { --alive; }

 protected:
  // Answers each id from the table. Where a case returns S_OK without touching the result, script
  // sees undefined, which the tests rely on for a missing key and for Echo without an argument.
  HRESULT Call(DISPID id, bool put, const asp::CallArgs& args, VARIANT* result, asp::CallFailure* failure) override {
    std::string text;
    switch (id) {
      case 0:
        // For the indexed property the key is argument 0. On a put the new value follows as
        // argument 1, so P['user'] = 'ann' stores values["user"] = "ann".
        args.Text(0, &text);
        if (put) {
          std::string v;
          args.Text(1, &v);
          values[text] = v;
          return S_OK;
        }
        // A read without a key is the default value of the object, which is what '' + P asks for.
        if (args.Count() == 0) return asp::TextResult("default", result);
        // Tested with count first, because operator[] on the map would add an empty entry for an
        // unknown key and turn undefined into an empty text.
        if (!values.count(text)) return S_OK;
        return asp::TextResult(values[text], result);
      case 1:
        if (put) return args.Text(0, &name), S_OK;
        return asp::TextResult(name, result);
      case 2:
        if (args.Count() == 1) VariantCopy(result, &args[0]);
        return S_OK;
      case 3:
        failure->text = "it broke";
        // The code surfaces in script as e.number and the failure text as e.description.
        return static_cast<HRESULT>(0x80040155);
      case 4: {
        const VARIANT& in = args[0];
        // Anything but a byte array is turned away, so the string 'x' gives 0x80020005 in script.
        if (in.vt != (VT_ARRAY | VT_UI1)) return DISP_E_TYPEMISMATCH;
        ULONG n = in.parray->rgsabound[0].cElements;
        SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, n);
        // The bytes go back in reverse, so the test can tell a real round trip from the input
        // being handed through: 1, 2, 255 returns as 255, 2, 1.
        for (ULONG i = 0; i < n; ++i) static_cast<BYTE*>(sa->pvData)[i] = static_cast<BYTE*>(in.parray->pvData)[n - 1 - i];
        result->vt = VT_ARRAY | VT_UI1;
        result->parray = sa;
        return S_OK;
      }
      case 5: {
        // The reference from new passes to the caller in the result. The probe keeps no pointer to
        // the child, so it lives as long as the script engine holds it.
        auto* child = new Probe;
        ++alive;
        child->name = "child";
        result->vt = VT_DISPATCH;
        result->pdispVal = child;
        return S_OK;
      }
      case 6:
        args.Text(0, &text);
        log.push_back(text);
        return S_OK;
      case 7:
        result->vt = VT_BSTR;
        // A null BSTR is a legal string value in COM. The test expects script to see it as null,
        // not as an empty string.
        result->bstrVal = nullptr;
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
};
int Probe::alive = 0;

// Runs the code in an engine of its own with the probe as global P. The engine is destroyed on
// return, which drops the references script held, so the caller must keep its own reference to the
// probe. With an error argument a failed run is accepted and left to the caller to check; without
// one it fails the test.
std::vector<std::string> RunWith(Probe* probe, const std::string& code, ScriptError* error = nullptr) {
  JScriptEngine engine;
  ScriptError local;
  ScriptError* e = error ? error : &local;
  EXPECT_TRUE(engine.Parse(code, "test.asp", e)) << e->message;
  engine.AddNamedObject("P", probe);
  bool ok = engine.Run(e);
  if (error == nullptr) {
    EXPECT_TRUE(ok) << e->message;
  }
  return probe->log;
}

TEST(JScriptEngine, MembersAndValuesBothWays) {
  Probe* p = new Probe;
  ++Probe::alive;
  // Item doubles as the fallback for names outside the member table: P.user finds the value stored
  // through P['user']. The escaped text ends in a surrogate pair, so it also checks characters
  // outside the basic plane both ways. Booleans reach the log as "True" because Log takes its
  // argument as automation text.
  auto log = RunWith(p,
                     "P.Log(P.Name); P.Name = 'renamed'; P.Log(P.Name);"
                     "P.Log(typeof P.Echo(5) + P.Echo(5)); P.Log(typeof P.Echo(2.5) + P.Echo(2.5));"
                     "P.Log(P.Echo(true) === true); P.Log(P.Echo(null) === null); P.Log(P.Echo() === undefined);"
                     "P.Log(P.Echo('\\u00e9\\ud83d\\ude00') === '\\u00e9\\ud83d\\ude00');"
                     "P.Log(P.NullText() === null); P.Log('' + P);"
                     "P['user'] = 'ann'; P.Log(P('user')); P.Log(P.user); P.Log(P('nobody') === undefined);"
                     "P.Log(P.Child.Name);");
  std::vector<std::string> want = {"probe", "renamed", "number5", "number2.5", "True", "True", "True", "True",
                                   "True", "default", "ann", "ann", "True", "child"};
  EXPECT_EQ(log, want);
  p->Release();
  // Released after RunWith has torn its engine down, so this was the last reference and both
  // probes must be gone by now.
  EXPECT_EQ(Probe::alive, 0);  // the child went with the engine's heap
}

TEST(JScriptEngine, ByteArraysRoundTrip) {
  Probe* p = new Probe;
  ++Probe::alive;
  auto log = RunWith(p, "var b = P.Bytes(new Uint8Array([1, 2, 255])); P.Log(b.length + ':' + b[0] + ',' + b[2]);");
  EXPECT_EQ(log, std::vector<std::string>{"3:255,1"});
  p->Release();
}

TEST(JScriptEngine, FailingHResultIsCatchableAndCarriesIt) {
  Probe* p = new Probe;
  ++Probe::alive;
  // e.number is a signed 32-bit value. The shift by zero makes it unsigned, so the hex text reads
  // 80040155 and not -7ffbfeab.
  auto log = RunWith(p, "try { P.Fail(); } catch (e) { P.Log((e.number >>> 0).toString(16) + ' ' + e.description); }"
                        "try { P.Bytes('x'); } catch (e) { P.Log((e.number >>> 0).toString(16)); }");
  EXPECT_EQ(log, (std::vector<std::string>{"80040155 it broke", "80020005"}));
  ScriptError error;
  RunWith(p, "\n\nP.Fail();", &error);
  EXPECT_EQ(error.kind, ScriptError::Kind::kRuntime);
  EXPECT_EQ(error.hr, static_cast<HRESULT>(0x80040155));
  EXPECT_EQ(error.line, 3);
  p->Release();
}

TEST(JScriptEngine, ErrorsGiveKindAndLine) {
  JScriptEngine engine;
  ScriptError error;
  // The first line is valid, so a reported line of 2 shows that the position comes from the
  // compiler and is not a default.
  EXPECT_FALSE(engine.Parse("var a = 1;\nvar = ;", "bad.asp", &error));
  EXPECT_EQ(error.kind, ScriptError::Kind::kSyntax);
  EXPECT_EQ(error.line, 2);
  JScriptEngine thrower;
  ASSERT_TRUE(thrower.Parse("var x;\n\nthrow new Error('no');", "t.asp", &error));
  EXPECT_FALSE(thrower.Run(&error));
  EXPECT_EQ(error.kind, ScriptError::Kind::kRuntime);
  EXPECT_EQ(error.line, 3);
  EXPECT_NE(error.message.find("no"), std::string::npos);
}

TEST(JScriptEngine, InterruptEndsLoopsThatCatchEverything) {
  JScriptEngine engine;
  ScriptError error;
  // The inner catch swallows the thrown interruption, and continue in the finally block discards
  // any pending one. The loop can only end if the engine goes on throwing while its flag stays
  // set.
  ASSERT_TRUE(engine.Parse("for (;;) { try { for (;;) {} } catch (e) {} finally { continue; } }", "loop.asp", &error));
  // Run blocks this thread, so the flag has to be set from another one. The thread is joined
  // before the engine it refers to goes out of scope.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    engine.Interrupt();
  });
  EXPECT_FALSE(engine.Run(&error));
  stopper.join();
  EXPECT_EQ(error.kind, ScriptError::Kind::kInterrupted);
}

}  // namespace

}  // namespace zemra::script::jscript
