// zemra call [--json] [--request FILE] [--var NAME=VALUE]... PROGID MEMBER [ARG...] [-- MEMBER [ARG...]]...
// One object; the members are invoked by name in order, "NAME=VALUE" puts a property. A component
// with page hooks gets a scripting context before the first member and OnEndPage after the last.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "host/automation_client.h"
#include "host/command_options.h"
#include "host/host_commands.h"
#include "platform/asp/memory_context.h"

namespace zemra::host {

using zemra::com::CComPtr;
using zemra::com::CComVariant;

const char kCallUsage[] =
    "usage: zemra call [--json] [--request FILE] [--var NAME=VALUE]... PROGID MEMBER [ARG...]"
    " [-- MEMBER [ARG...]]...\n"
    "  creates one object and invokes the members in order; NAME=VALUE as a member puts a property;\n"
    "  --json prints one JSON array; --var and --request give a page component's server variables\n"
    "  and request body\n";

namespace {

using zemra::asp::MemoryScriptingContext;

// One member on the command line: a call with its arguments, or a property put.
struct Invocation {
  std::string member;
  std::vector<std::string> args;
  // Set when the first word of the group has a "=" after at least one character; args then stays
  // empty.
  bool isPut = false;
  std::string putValue;
};

struct CallOptions {
  bool json = false;                                           // --json
  bool help = false;                                           // --help among the options
  std::string requestFile;                                     // --request
  std::vector<std::pair<std::string, std::string>> variables;  // --var NAME=VALUE, in order
  std::string progId;
  std::vector<Invocation> invocations;
};

// Reads the options, the ProgID and the members; false with *error set for a usage error.
bool ParseCall(const std::vector<std::string>& args, CallOptions* o, std::string* error) {
  CommandOptions options;
  OptionRules rules;
  rules.valued = {"--request", "--var"};
  rules.flags = {"--json"};
  rules.words = true;
  rules.stopAtWord = true;  // PROGID MEMBER [ARG...] [-- MEMBER [ARG...]]... as they stand
  if (!ParseCommandOptions(args, "", rules, &options)) {
    *error = options.error;
    return false;
  }
  o->help = options.help;
  // Help is answered before the ProgID and member checks, so --help alone is accepted.
  if (o->help) return true;
  o->json = options.Has("--json");
  o->requestFile = options.Get("--request");
  for (const std::string& nv : options.GetAll("--var")) {
    // Splits at the first "=": A=B=C gives the name A and the value B=C, A= gives an empty value,
    // and =B is refused for its missing name.
    size_t eq = nv.find('=');
    if (eq == std::string::npos || eq == 0) {
      *error = "--var takes NAME=VALUE, not " + nv;
      return false;
    }
    o->variables.emplace_back(nv.substr(0, eq), nv.substr(eq + 1));
  }
  const std::vector<std::string>& words = options.words;
  if (words.empty()) {
    *error = "a ProgID is needed";
    return false;
  }
  o->progId = words[0];
  Invocation current;
  // True while current holds a member not yet stored. It keeps an empty group, such as two "--" in
  // a row, from adding an invocation.
  bool open = false;
  // Runs one step past the last word so that the end of the line closes a group just as "--" does.
  // The index test comes first and keeps words[i] in range. For P A 1 -- B, A with argument 1 is
  // stored at the "--" and B at the extra step.
  for (size_t i = 1; i <= words.size(); ++i) {
    if (i == words.size() || words[i] == "--") {
      if (open) o->invocations.push_back(current);
      current = Invocation();
      open = false;
      continue;
    }
    if (!open) {
      open = true;
      const std::string& m = words[i];
      size_t eq = m.find('=');
      // Only the first word of a group is tested for "=", so a later argument such as x=1 is
      // passed to the member as it stands. A word that starts with "=" is taken as a member name.
      if (eq != std::string::npos && eq > 0) {
        current.member = m.substr(0, eq);
        current.isPut = true;
        current.putValue = m.substr(eq + 1);
      } else {
        current.member = m;
      }
    } else if (current.isPut) {
      *error = "a property put takes no further arguments: " + words[i];
      return false;
    } else {
      current.args.push_back(words[i]);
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

// Returns 0 on success, 1 when the object cannot be created or an invocation fails, and 2 for a
// usage error or an unreadable request file.
int RunCall(const std::vector<std::string>& args) {
  CallOptions options;
  std::string error;
  if (!ParseCall(args, &options, &error)) return UsageError("call", error, kCallUsage);
  if (options.help) {
    std::cout << kCallUsage;
    return 0;
  }
  std::string body;
  // The file is read before the object is created, so an unreadable one ends the command without
  // running any component code. Binary mode keeps the body's bytes unchanged.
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
  // Both hooks must be present; an object with only one of them is run as an ordinary component.
  bool hooks = object->HasMember("OnStartPage") && object->HasMember("OnEndPage");
  if (hooks) {
    // Attach takes over the reference that comes with the new object and adds none.
    page.Attach(new MemoryScriptingContext);
    // The variables and the body are in place before OnStartPage, so the component can read them
    // as soon as it receives the context.
    for (const auto& [name, value] : options.variables) page->Request()->SetServerVariable(name, value);
    if (!options.requestFile.empty()) page->Request()->SetBody(body);
    CComVariant context;
    context.vt = VT_UNKNOWN;
    context.punkVal = static_cast<IScriptingContext*>(page.p);
    // The variant releases its pointer when it is destroyed, so it needs a reference of its own
    // beside the one page holds.
    page->AddRef();
    CComVariant ignored;
    HRESULT hr = object->Call("OnStartPage", {context}, &ignored, &failure);
    if (hr != S_OK) {
      // Call fills in failure only for failing codes, so a success code other than S_OK gets its
      // text here.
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
      // Every value is sent as text, for the property put here and for the arguments below; result
      // stays VT_EMPTY after a put and so prints nothing.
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
      // Leaves the loop and not the function: later members are skipped, but OnEndPage still runs
      // and the JSON array is still closed.
      break;
    }
    if (options.json) {
      // Values are collected and printed together at the end, so a failure midway still leaves a
      // complete array of the earlier results. A member without a result adds no element.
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
    // The comma goes before each value but the first, and no values give [].
    for (size_t i = 0; i < jsonValues.size(); ++i) std::cout << (i ? "," : "") << jsonValues[i];
    std::cout << "]\n";
  }
  return status;
}

}  // namespace zemra::host
