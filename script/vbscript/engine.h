// The VBScript engine as a host sees it: add code and named objects, run, interrupt.
#pragma once

#include <memory>
#include <string>

#include "script/vbscript/errors.h"
#include "script/vbscript/interpreter.h"

namespace zemra::script::vbscript {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Parses a unit of code; it runs at the next Run. Throws a compile ScriptError.
  void AddCode(const std::u16string& source, const std::string& fileName, int firstLine = 1);
  // Makes `object` visible to script under `name` (Response, Request, ...).
  void AddNamedObject(const std::u16string& name, IDispatch* object);
  // Makes a C++ function callable from script under `name`.
  void AddFunction(const std::u16string& name, NativeObject::Getter fn);
  // How CreateObject makes objects by ProgID.
  void SetObjectFactory(ObjectFactory factory);
  // Runs the code added since the last run. Throws the ScriptError that nothing caught, with the
  // line of the statement where it happened, or kErrTimeout after Interrupt.
  void Run();
  // Calls a global procedure of the code run so far; false when there is none.
  bool Call(const std::u16string& name, std::vector<Value> args, Value* result = nullptr);
  // Ends the running code at its next statement; safe from any thread.
  void Interrupt();

  Interpreter& GetInterpreter() { return *m_interp; }

 private:
  std::unique_ptr<Interpreter> m_interp;
  std::vector<std::unique_ptr<Program>> m_pending;
};

}  // namespace zemra::script::vbscript
