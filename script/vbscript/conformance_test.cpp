// The conformance table: snippets with the output VBScript gives for them, run through this
// engine. The same table runs under another VBScript engine where one is installed, so the
// expected outputs are checked against an implementation nobody here wrote.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "script/vbscript/convert.h"
#include "script/vbscript/engine.h"

namespace zemra::script::vbscript {
namespace {

struct Case {
  std::string name;
  std::string code;
  std::string expected;
  int line = 0;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  std::istringstream in(ReadFile(ZEMRA_VBS_CASES));
  std::string line;
  Case* current = nullptr;
  bool inExpected = false;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back(Case{line.substr(4), "", "", number});
      current = &cases.back();
      inExpected = false;
      continue;
    }
    if (current == nullptr) continue;
    if (line == "---") {
      inExpected = true;
      continue;
    }
    (inExpected ? current->expected : current->code) += line + "\n";
  }
  // The blank lines between cases belong to no output.
  for (Case& c : cases)
    while (c.expected.size() >= 2 && c.expected.compare(c.expected.size() - 2, 2, "\n\n") == 0) c.expected.pop_back();
  return cases;
}

std::string Prelude() {
  std::string path = ZEMRA_VBS_CASES;
  return ReadFile(path.substr(0, path.rfind('/')) + "/prelude.vbs");
}

std::string RunCase(const Case& c) {
  std::string out;
  Engine engine;
  engine.AddFunction(u"Emit", [&out](std::vector<Value>& args) {
    out += Utf8(ToString(args.at(0))) + "\n";
    return Value();
  });
  try {
    engine.AddCode(Utf16(Prelude()), "prelude.vbs");
    engine.AddCode(Utf16(c.code), c.name);
    engine.Run();
  } catch (const ScriptError& e) {
    out += "error " + std::to_string(e.number) + "\n";
  }
  return out;
}

TEST(Conformance, EverySnippetGivesItsOutput) {
  std::vector<Case> cases = LoadCases();
  ASSERT_FALSE(cases.empty()) << "no cases read from " << ZEMRA_VBS_CASES;
  for (const Case& c : cases) {
    EXPECT_EQ(RunCase(c), c.expected) << "case " << c.name << " (cases.txt line " << c.line << ")\n" << c.code;
  }
}

}  // namespace
}  // namespace zemra::script::vbscript
