// The page framework's view of a script engine: compile a page's code, give it named automation
// objects, run it, and stop it from another thread. The framework knows no engine beyond this, so a
// second language is one more implementation of ScriptEngine.
#pragma once

#include <memory>
#include <string>

#include "platform/com/unknown.h"

namespace zemra::script {

// Why a parse or a run did not complete.
struct ScriptError {
  enum class Kind { kNone, kSyntax, kRuntime, kInterrupted };
  Kind kind = Kind::kNone;
  std::string message;  // the engine's text, for the log and a developer's error page
  int line = 0;         // line in the code given to Parse (1 = first), 0 when unknown
  HRESULT hr = S_OK;    // the failing HRESULT when a component's member raised the error
};

class ScriptEngine {
 public:
  virtual ~ScriptEngine() = default;
  // Compiles `code` (UTF-8) under `name` (used in the engine's own messages). False with `error`
  // filled when it does not compile; nothing has run then.
  virtual bool Parse(const std::string& code, const std::string& name, ScriptError* error) = 0;
  // Makes `object` a global named `name` for the code; the engine holds one reference until it goes.
  virtual void AddNamedObject(const std::string& name, IDispatch* object) = 0;
  // Runs the parsed code to its end. False with `error` filled when it threw or was interrupted.
  virtual bool Run(ScriptError* error) = 0;
  // Ends a running Run as soon as the engine can (kInterrupted); callable from any thread, and a
  // later Run of the same engine ends at once. Code inside a component's member finishes that member.
  virtual void Interrupt() = 0;

  // The statement that writes the page's text block `index` through Response.WriteBlock.
  virtual std::string WriteBlockStatement(int index) const = 0;
  // The statement that writes the value of the expression `expression` through Response.Write.
  virtual std::string WriteExpressionStatement(const std::string& expression) const = 0;
};

// A new engine for a page language ("VBScript", "JScript"; also "JavaScript" and "ECMAScript",
// without regard to case); null when no engine serves that language.
std::unique_ptr<ScriptEngine> CreateScriptEngine(const std::string& language);

}  // namespace zemra::script
