// JScript pages on duktape: one heap per engine (one page run), the compiled page code, the named
// objects as globals, and an interrupt flag that the engine's time-out hook reads.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "script/engine.h"

struct duk_hthread;  // duktape's context, global as duktape.h declares it

namespace zemra::script::jscript {

class JScriptEngine final : public ScriptEngine {
 public:
  JScriptEngine();
  ~JScriptEngine() override;
  JScriptEngine(const JScriptEngine&) = delete;
  JScriptEngine& operator=(const JScriptEngine&) = delete;

  bool Parse(const std::string& code, const std::string& name, ScriptError* error) override;
  void AddNamedObject(const std::string& name, IDispatch* object) override;
  bool Run(ScriptError* error) override;
  void Interrupt() override { m_interrupted.store(true); }
  std::string WriteBlockStatement(int index) const override;
  std::string WriteExpressionStatement(const std::string& expression) const override;

  // For the engine's time-out hook.
  bool Interrupted() const { return m_interrupted.load(std::memory_order_relaxed); }

 private:
  void TakeError(ScriptError::Kind kind, ScriptError* error);

  duk_hthread* m_ctx = nullptr;
  bool m_parsed = false;
  std::atomic<bool> m_interrupted{false};
};

}  // namespace zemra::script::jscript
