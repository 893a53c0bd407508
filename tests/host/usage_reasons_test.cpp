// What a person at the command line expects: the version, help on help, a short usage that names
// every option, and the reason a port cannot be listened on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/loopback_listener.h"
#include "tests/support/process.h"

namespace {

using zemra::test::LoopbackListener;
using zemra::test::ProcessResult;
using zemra::test::RunProcess;

// Runs the test host as a separate process and checks its exit status and what it prints. Zemra
// puts the host's path before the arguments, while Options and IsVersionLine reduce the printed
// text to something that can be compared. No list of options is kept here: the output of serve
// --help is the measure for the short usage.
ProcessResult Zemra(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {ZEMRA_TEST_HOST};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv);
}

bool OptionChar(char c) { return (c >= 'a' && c <= 'z') || c == '-'; }

// Every "--word" in the text.
std::set<std::string> Options(const std::string& text) {
  std::set<std::string> found;
  for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
    size_t end = at + 2;
    while (end < text.size() && OptionChar(text[end])) ++end;
    // A run of dashes is no option: in "-----" the character after each "--" found is a dash
    // again. A bare "--" has no word after it.
    if (end > at + 2 && text[at + 2] != '-') found.insert(text.substr(at, end - at));
  }
  return found;
}

// "zemra 1.2.3" or "zemra 1.2.3.4" and a line end.
bool IsVersionLine(const std::string& line) {
  if (line.rfind("zemra ", 0) != 0 || line.size() < 8 || line.back() != '\n') return false;
  int dots = 0;
  for (size_t i = 6; i + 1 < line.size(); ++i) {
    if (line[i] == '.') {
      if (line[i - 1] == '.' || line[i - 1] == ' ') return false;
      ++dots;
    } else if (line[i] < '0' || line[i] > '9') {
      return false;
    }
  }
  // The loop lets a dot before the line end pass, so "1.2." with its two dots is refused here.
  return (dots == 2 || dots == 3) && line[line.size() - 2] != '.';
}

TEST(Usage, VersionAndHelpOnHelp) {
  for (const char* word : {"--version", "version"}) {
    ProcessResult r = Zemra({word});
    EXPECT_EQ(0, r.status) << word;
    EXPECT_TRUE(IsVersionLine(r.out)) << r.out;
  }
  ProcessResult help = Zemra({"help", "help"});
  EXPECT_EQ(0, help.status) << help.err;
  EXPECT_EQ(Zemra({"help"}).out, help.out);
}

TEST(Usage, ServesShortUsageNamesEveryOption) {
  const std::set<std::string> all = Options(Zemra({"serve", "--help"}).out);
  // Without this, a help text that names no option could match an equally empty usage below.
  ASSERT_TRUE(all.count("--pages"));
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"serve", "--bogus"},
                                                 std::vector<std::string>{"serve", "--script-timeout", "x"}}) {
    ProcessResult r = Zemra(wrong);
    EXPECT_EQ(2, r.status);
    std::set<std::string> shown = Options(r.err);
    // The error may quote the wrong word, which is not an option.
    shown.erase("--bogus");
    EXPECT_EQ(all, shown) << r.err;
  }
}

TEST(Usage, APortInUseGivesTheReason) {
  // Must live until the host has run, so that the port is still taken.
  LoopbackListener taken;
  ASSERT_TRUE(taken.Ok());
  const std::string address = "127.0.0.1:" + std::to_string(taken.Port());
  ProcessResult r = Zemra({"serve", "--listen", address});
  EXPECT_EQ(1, r.status);
  EXPECT_NE(std::string::npos, r.err.find("zemra serve: cannot listen on " + address + ": Address already in use\n"))
      << r.err;
}

}  // namespace
