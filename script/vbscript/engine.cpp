// The VBScript engine's host interface.
#include "script/vbscript/engine.h"

#include "script/vbscript/parser.h"

namespace zemra::script::vbscript {

// Puts a small host-facing layer over one Interpreter: AddCode parses at once and queues the
// program, Run executes the queue in the order added, and the other calls go straight to the
// interpreter.
Engine::Engine() : m_interp(std::make_unique<Interpreter>()) {}
Engine::~Engine() = default;

void Engine::AddCode(const std::u16string& source, const std::string& fileName, int firstLine) {
  m_pending.push_back(ParseProgram(source, fileName, firstLine));
}

void Engine::AddNamedObject(const std::u16string& name, IDispatch* object) { m_interp->AddNamedObject(name, object); }

void Engine::AddFunction(const std::u16string& name, NativeObject::Getter fn) {
  m_interp->AddFunction(name, std::move(fn));
}

void Engine::SetObjectFactory(ObjectFactory factory) { m_interp->SetObjectFactory(std::move(factory)); }

void Engine::Run() {
  // The queue is emptied before anything runs, so if one program throws, those after it are
  // dropped and not picked up by the next Run.
  std::vector<std::unique_ptr<Program>> programs = std::move(m_pending);
  m_pending.clear();
  for (auto& p : programs) m_interp->RunProgram(std::move(p));
}

bool Engine::Call(const std::u16string& name, std::vector<Value> args, Value* result) {
  return m_interp->CallGlobal(name, std::move(args), result);
}

void Engine::Interrupt() { m_interp->Interrupt(); }

}  // namespace zemra::script::vbscript
