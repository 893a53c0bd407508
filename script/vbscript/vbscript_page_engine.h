// VBScript pages: the project's own VBScript interpreter behind the page framework's engine
// interface. CreateObject creates by ProgID through the class registry, as Server.CreateObject does,
// without the page hooks (those belong to Server.CreateObject).
#pragma once

#include <string>

#include "script/engine.h"
#include "script/vbscript/engine.h"

namespace zemra::script::vbscript {

class VBScriptEngine final : public script::ScriptEngine {
 public:
  VBScriptEngine();

  bool Parse(const std::string& code, const std::string& name, script::ScriptError* error) override;
  void AddNamedObject(const std::string& name, IDispatch* object) override;
  bool Run(script::ScriptError* error) override;
  void Interrupt() override { m_engine.Interrupt(); }
  std::string WriteBlockStatement(int index) const override;
  std::string WriteExpressionStatement(const std::string& expression) const override;

 private:
  vbscript::Engine m_engine;
  bool m_parsed = false;
};

}  // namespace zemra::script::vbscript
