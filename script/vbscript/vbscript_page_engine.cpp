// The VBScript interpreter as a page engine.
#include "script/vbscript/vbscript_page_engine.h"

#include "platform/com/creation.h"
#include "script/vbscript/convert.h"

namespace zemra::script::vbscript {

namespace {

// "VBScript runtime error 13: Type mismatch: 'x'", the form the log and a developer's page show.
std::string Describe(const vbscript::ScriptError& e) {
  std::string text = e.description.empty() ? vbscript::ErrorText(e.number) : vbscript::Utf8(e.description);
  std::string kind = e.compile ? "VBScript compilation error " : "VBScript runtime error ";
  return kind + std::to_string(e.number) + ": " + text;
}

// The HRESULT of an error: a component's own failure as it was, a language error in the
// FACILITY_CONTROL range where such errors live.
HRESULT HresultOf(const vbscript::ScriptError& e) {
  if (e.number < 0) return e.number;
  return static_cast<HRESULT>(0x800A0000u | (static_cast<uint32_t>(e.number) & 0xFFFF));
}

}  // namespace

VBScriptEngine::VBScriptEngine() {
  m_engine.SetObjectFactory([](const std::u16string& progId, IDispatch** out) -> HRESULT {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr)) return hr;
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(out));
  });
}

bool VBScriptEngine::Parse(const std::string& code, const std::string& name, script::ScriptError* error) {
  if (m_parsed) {
    *error = {script::ScriptError::Kind::kSyntax, "the engine cannot take more code", 0, E_UNEXPECTED};
    return false;
  }
  try {
    m_engine.AddCode(vbscript::Utf16(code), name);
  } catch (const vbscript::ScriptError& e) {
    *error = {script::ScriptError::Kind::kSyntax, Describe(e), e.line, HresultOf(e)};
    return false;
  }
  m_parsed = true;
  return true;
}

void VBScriptEngine::AddNamedObject(const std::string& name, IDispatch* object) {
  m_engine.AddNamedObject(vbscript::Utf16(name), object);
}

bool VBScriptEngine::Run(script::ScriptError* error) {
  if (!m_parsed) {
    *error = {script::ScriptError::Kind::kRuntime, "no code to run", 0, E_UNEXPECTED};
    return false;
  }
  m_parsed = false;
  try {
    m_engine.Run();
    return true;
  } catch (const vbscript::ScriptError& e) {
    if (e.number == vbscript::kErrTimeout) {
      *error = {script::ScriptError::Kind::kInterrupted, "the script was stopped", e.line, E_ABORT};
    } else {
      *error = {script::ScriptError::Kind::kRuntime, Describe(e), e.line, HresultOf(e)};
    }
    return false;
  }
}

std::string VBScriptEngine::WriteBlockStatement(int index) const {
  return "Response.WriteBlock " + std::to_string(index);
}

std::string VBScriptEngine::WriteExpressionStatement(const std::string& expression) const {
  // One line: VBScript ends a statement at a line end, parentheses or not.
  return "Response.Write (" + expression + ")";
}

}  // namespace zemra::script::vbscript
