// The duktape engine behind ScriptEngine.
#include "script/jscript/jscript_engine.h"

#include <duktape.h>

#include <cstdlib>
#include <iostream>

#include "script/jscript/cesu.h"
#include "script/jscript/dispatch_binding.h"

namespace zemra::script::jscript {

extern "C" duk_bool_t ZemraScriptInterrupted(void* udata) {
  return udata != nullptr && static_cast<JScriptEngine*>(udata)->Interrupted();
}

namespace {

// Only reached for an error outside every protected call, which this engine never makes.
void Fatal(void*, const char* message) {
  std::cerr << "zemra: script engine failure: " << (message ? message : "") << std::endl;
  std::abort();
}

// JScript's Enumerator over an automation collection (Request.Form, Session.Contents, ...): it walks
// the collection's keys by position, as JScript's does over the page objects.
const char kPrelude[] =
    "Enumerator = function (c) { this.c = c; this.i = 1; this.n = c == null ? 0 : c.Count; };"
    "Enumerator.prototype.atEnd = function () { return this.i > this.n; };"
    "Enumerator.prototype.moveNext = function () { this.i++; };"
    "Enumerator.prototype.moveFirst = function () { this.i = 1; };"
    "Enumerator.prototype.item = function () { return this.i > this.n ? undefined : this.c.Key(this.i); };";

// Stack top: the compiled function after Parse.
constexpr duk_idx_t kProgram = 0;

duk_ret_t CompileTop(duk_context* ctx, void*) {
  duk_compile(ctx, 0);
  return 1;
}

duk_ret_t CallTop(duk_context* ctx, void*) {
  duk_call(ctx, 0);
  return 1;
}

}  // namespace

JScriptEngine::JScriptEngine() {
  m_ctx = duk_create_heap(nullptr, nullptr, nullptr, this, Fatal);
  if (m_ctx != nullptr) {
    InstallDispatchBinding(m_ctx, &m_interrupted);
    if (duk_peval_string_noresult(m_ctx, kPrelude) != 0) std::cerr << "zemra: the script prelude failed\n";
  }
}

JScriptEngine::~JScriptEngine() {
  // Destroying the heap runs the finalizers, which release every object the script still held.
  if (m_ctx != nullptr) duk_destroy_heap(m_ctx);
}

bool JScriptEngine::Parse(const std::string& code, const std::string& name, ScriptError* error) {
  if (m_ctx == nullptr || m_parsed) {
    *error = {ScriptError::Kind::kSyntax, "the engine cannot take more code", 0, E_UNEXPECTED};
    return false;
  }
  std::string source = CesuFromUtf8(code);
  duk_push_lstring(m_ctx, source.data(), source.size());
  std::string file = CesuFromUtf8(name);
  duk_push_lstring(m_ctx, file.data(), file.size());
  if (duk_safe_call(m_ctx, CompileTop, nullptr, 2, 1) != DUK_EXEC_SUCCESS) {
    TakeError(ScriptError::Kind::kSyntax, error);
    duk_pop(m_ctx);
    return false;
  }
  m_parsed = true;
  return true;
}

void JScriptEngine::AddNamedObject(const std::string& name, IDispatch* object) {
  if (m_ctx == nullptr) return;
  PushDispatch(m_ctx, object);
  duk_put_global_lstring(m_ctx, name.data(), name.size());
}

bool JScriptEngine::Run(ScriptError* error) {
  if (m_ctx == nullptr || !m_parsed) {
    *error = {ScriptError::Kind::kRuntime, "no code to run", 0, E_UNEXPECTED};
    return false;
  }
  m_parsed = false;
  duk_dup(m_ctx, kProgram);
  const bool ok = duk_safe_call(m_ctx, CallTop, nullptr, 1, 1) == DUK_EXEC_SUCCESS;
  if (!ok) TakeError(Interrupted() ? ScriptError::Kind::kInterrupted : ScriptError::Kind::kRuntime, error);
  duk_pop(m_ctx);
  return ok;
}

void JScriptEngine::TakeError(ScriptError::Kind kind, ScriptError* error) {
  error->kind = kind;
  error->hr = S_OK;
  error->line = 0;
  duk_context* ctx = m_ctx;
  if (duk_is_error(ctx, -1)) {
    error->line = ThrownLine(ctx, -1);
    if (error->line == 0) {
      duk_get_prop_string(ctx, -1, "lineNumber");
      error->line = duk_get_int(ctx, -1);
      duk_pop(ctx);
    }
    if (duk_get_prop_string(ctx, -1, "number") && duk_is_number(ctx, -1))
      error->hr = static_cast<HRESULT>(static_cast<int32_t>(duk_get_number(ctx, -1)));
    duk_pop(ctx);
  }
  duk_dup(ctx, -1);
  duk_size_t n = 0;
  const char* text = duk_safe_to_lstring(ctx, -1, &n);
  error->message = Utf8FromCesu(text, n);
  duk_pop(ctx);
  if (kind == ScriptError::Kind::kInterrupted) error->message = "the script was stopped: " + error->message;
}

std::string JScriptEngine::WriteBlockStatement(int index) const {
  return "Response.WriteBlock(" + std::to_string(index) + ");";
}

std::string JScriptEngine::WriteExpressionStatement(const std::string& expression) const {
  // On its own line ends, so that a // comment inside the expression cannot swallow the call's end.
  return "Response.Write(" + expression + "\n);";
}

}  // namespace zemra::script::jscript
