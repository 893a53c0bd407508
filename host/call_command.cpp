// zemra call [--json] [--request FILE] [--var NAME=VALUE]... PROGID MEMBER [ARG...] [-- MEMBER [ARG...]]...
// One object; the members are invoked by name in order, "NAME=VALUE" puts a property. A component
// with page hooks gets a scripting context before the first member and OnEndPage after the last.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "host/automation_client.h"
#include "host/host_commands.h"
#include "platform/asp/memory_context.h"

const char kCallUsage[] =
    "usage: zemra call [--json] [--request FILE] [--var NAME=VALUE]... PROGID MEMBER [ARG...]"
    " [-- MEMBER [ARG...]]...\n"
    "  creates one object and invokes the members in order; NAME=VALUE as a member puts a property;\n"
    "  --json prints one JSON array; --var and --request give a page component's server variables\n"
    "  and request body\n";

namespace {

using zemra::asp::MemoryScriptingContext;

struct Invocation {
  std::string member;
  std::vector<std::string> args;
  bool isPut = false;
  std::string putValue;
};

struct CallOptions {
  bool json = false;
  std::string requestFile;
  std::vector<std::pair<std::string, std::string>> variables;
  std::string progId;
  std::vector<Invocation> invocations;
};

bool ParseCall(const std::vector<std::string>& args, CallOptions* o, std::string* error) {
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--json") {
      o->json = true;
    } else if (a == "--request" && i + 1 < args.size()) {
      o->requestFile = args[++i];
    } else if (a == "--var" && i + 1 < args.size()) {
      const std::string& nv = args[++i];
      size_t eq = nv.find('=');
      if (eq == std::string::npos || eq == 0) {
        *error = "--var takes NAME=VALUE, not " + nv;
        return false;
      }
      o->variables.emplace_back(nv.substr(0, eq), nv.substr(eq + 1));
    } else if (a.rfind("--", 0) == 0 && a != "--") {
      *error = "unknown option " + a;
      return false;
    } else {
      break;
    }
  }
  if (i >= args.size()) {
    *error = "a ProgID is needed";
    return false;
  }
  o->progId = args[i++];
  Invocation current;
  bool open = false;
  for (; i <= args.size(); ++i) {
    if (i == args.size() || args[i] == "--") {
      if (open) o->invocations.push_back(current);
      current = Invocation();
      open = false;
      continue;
    }
    if (!open) {
      open = true;
      const std::string& m = args[i];
      size_t eq = m.find('=');
      if (eq != std::string::npos && eq > 0) {
        current.member = m.substr(0, eq);
        current.isPut = true;
        current.putValue = m.substr(eq + 1);
      } else {
        current.member = m;
      }
    } else if (current.isPut) {
      *error = "a property put takes no further arguments: " + args[i];
      return false;
    } else {
      current.args.push_back(args[i]);
    }
  }
  if (o->invocations.empty()) {
    *error = "a member to call is needed";
    return false;
  }
  return true;
}

void Fail(const AutomationError& e) { std::cerr << "zemra: " << e.message << " (" << HexHResult(e.hr) << ")\n"; }

}  // namespace

int RunCall(const std::vector<std::string>& args) {
  CallOptions options;
  std::string error;
  if (!ParseCall(args, &options, &error)) {
    std::cerr << "zemra call: " << error << "\n" << kCallUsage;
    return 2;
  }
  std::string body;
  if (!options.requestFile.empty()) {
    std::ifstream in(options.requestFile, std::ios::binary);
    if (!in) {
      std::cerr << "zemra call: cannot read " << options.requestFile << "\n";
      return 2;
    }
    body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  AutomationError failure{S_OK, ""};
  auto object = DispatchObject::Create(options.progId, &failure);
  if (!object) {
    Fail(failure);
    return 1;
  }

  int status = 0;
  CComPtr<MemoryScriptingContext> page;
  bool hooks = object->HasMember("OnStartPage") && object->HasMember("OnEndPage");
  if (hooks) {
    page.Attach(new MemoryScriptingContext);
    for (const auto& [name, value] : options.variables) page->Request()->SetServerVariable(name, value);
    if (!options.requestFile.empty()) page->Request()->SetBody(body);
    CComVariant context;
    context.vt = VT_UNKNOWN;
    context.punkVal = static_cast<IScriptingContext*>(page.p);
    page->AddRef();
    CComVariant ignored;
    HRESULT hr = object->Call("OnStartPage", {context}, &ignored, &failure);
    if (hr != S_OK) {
      if (SUCCEEDED(hr)) failure = {hr, "OnStartPage did not complete"};
      Fail(failure);
      status = 1;
    }
  }

  std::vector<std::string> jsonValues;
  for (const Invocation& inv : options.invocations) {
    HRESULT hr;
    CComVariant result;
    if (inv.isPut) {
      hr = object->Put(inv.member, TextArgument(inv.putValue), &failure);
    } else {
      std::vector<CComVariant> callArgs;
      for (const std::string& a : inv.args) callArgs.push_back(TextArgument(a));
      hr = object->Call(inv.member, callArgs, &result, &failure);
    }
    if (hr != S_OK) {
      if (SUCCEEDED(hr)) failure = {hr, inv.member + ": returned " + HexHResult(hr)};
      Fail(failure);
      status = 1;
      break;
    }
    if (options.json) {
      if (auto v = ResultJson(result)) jsonValues.push_back(*v);
    } else if (auto v = ResultText(result)) {
      std::cout << *v << "\n";
    }
  }

  if (hooks) {
    CComVariant ignored;
    if (object->Call("OnEndPage", {}, &ignored, &failure) != S_OK) {
      Fail(failure);
      status = 1;
    }
  }
  if (options.json) {
    std::cout << "[";
    for (size_t i = 0; i < jsonValues.size(); ++i) std::cout << (i ? "," : "") << jsonValues[i];
    std::cout << "]\n";
  }
  return status;
}
