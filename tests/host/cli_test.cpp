// The zemra program: register, info and call with their outputs, statuses and error lines, and the
// help and usage errors of every command.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>

#include "tests/support/process.h"

namespace {

using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

// Runs the built zemra program as a child process and checks its exit status, standard output and
// standard error. SetUp points the registry, the log and the spool folder into a temporary folder
// and registers four component libraries there, so the tests do not share a registry. State passes
// between runs through the registry file: what register writes, a later call or info reads. Status
// 0 stands for success, 1 for a command that was understood but failed, and 2 for a usage error.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ZEMRA_REGLOG", m_dir.File("reg.txt")},
             {"ZEMRA_SPOOL_DIR", m_dir.Path()}};
    ProcessResult r = Zemra({"register", ZEMRA_TEST_EXPORT_LIB, ZEMRA_TEST_IMPORT_LIB, ZEMRA_TEST_UPLOAD_LIB,
                             ZEMRA_TEST_MAIL_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Takes the arguments by value because it inserts the program's path in front; the caller's list
  // stays unchanged for its failure messages.
  ProcessResult Zemra(std::vector<std::string> args) {
    args.insert(args.begin(), ZEMRA_TEST_HOST);
    return RunProcess(args, m_env);
  }
  TempDir m_dir;
  std::map<std::string, std::string> m_env;
};

}  // namespace

TEST_F(Cli, CallsMembersInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  // A -- starts the next member within one run, and plain output puts one result on each line:
  // Import with seven arguments and then ZARareID print 0 and -1. A member without a result prints
  // nothing, while --json gathers the results into one array. Component names work with and
  // without the version suffix, and zararEID shows that the case of a member name does not matter.
  const Case cases[] = {
      {{"call", "ZEMRA.Import.1", "ZARareID"}, "-1\n"},
      {{"call", "ZEMRA.Import", "Import", "a", "b", "c", "d", "e", "f", "7", "--", "ZARareID"}, "0\n-1\n"},
      {{"call", "ZEMRA.Import", "DupResName=x", "--", "DupResName"}, "\n"},  // a put changes nothing
      {{"call", "ZEMRA.Import", "ZARareID=5", "--", "zararEID"}, "-1\n"},
      {{"call", "ZEMRA.FileUpload", "OnEndPage"}, ""},
      {{"call", "--json", "ZEMRA.FileUpload", "GetItemCount", "--", "GetFileName", "x", "--", "GetFileSize", "x"},
       "[0,null,-1]\n"},
      {{"call", "--json", "ZEMRA.Import", "NullResName"}, "[\"\"]\n"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Zemra(c.args);
    EXPECT_EQ(r.status, 0) << c.args[1] << " " << c.args[2] << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.args[1] << " " << c.args[2];
  }
}

// --json writes each text as a JSON string: what would end or break the string is escaped, the rest
// passes as it is. The texts come back from a form post through the upload component (a value keeps
// the CR LF before its boundary).
TEST_F(Cli, JsonEscapesWhatWouldBreakAString) {
  const struct {
    std::string text, json;  // json: the string's content between its quotes
  } cases[] = {
      {"say \"hi\"", R"(say \"hi\")"},
      {"C:\\dir\\", R"(C:\\dir\\)"},
      {"\\\"", R"(\\\")"},
      {"tab\tline\nreturn\r", R"(tab\tline\nreturn\r)"},
      {std::string("\x01\x08\x0c\x1b\x1f", 5), R"(\u0001\u0008\u000c\u001b\u001f)"},
      {"/ ' \x7f \xC3\xA9", "/ ' \x7f \xC3\xA9"},
  };
  // Three things grow together, one entry per case: the form body, the expected array and the
  // command line. Case 0 becomes field v0, read back by its own GetValue call, and so on.
  std::string body, expected;
  std::vector<std::string> args = {"call", "--json", "--request", m_dir.File("body"), "--var", "REQUEST_METHOD=POST",
                                   "--var", "CONTENT_TYPE=multipart/form-data; boundary=B", "ZEMRA.FileUpload"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "v" + std::to_string(i);
    body += "--B\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + cases[i].text + "\r\n";
    // The line break that ends the part belongs to the value, so each expected string gets an
    // escaped \r\n before its closing quote. The first entry yields ["say \"hi\"\r\n" and later
    // ones start with a comma.
    expected += (i ? ",\"" : "[\"") + cases[i].json + "\\r\\n\"";
    if (i) args.push_back("--");
    args.insert(args.end(), {"GetValue", name});
  }
  body += "--B--\r\n";
  WriteFile(m_dir.File("body"), body);
  ProcessResult r = Zemra(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected + "]\n");
}

TEST_F(Cli, ExplainsFailuresOnOneLineWithTheHResult) {
  struct Case {
    std::vector<std::string> args;
    std::string errPart;
  };
  // These command lines are well formed but the work fails, so the status is 1 and not 2. The last
  // two rows separate two ways a number can go wrong: "seven" is not a number at all, while
  // 99999999999 is one but exceeds 32 bits, and each has its own code.
  const Case cases[] = {
      {{"call", "ZEMRA.Nothing", "X"}, "0x80040154"},
      {{"call", "ZEMRA.Import", "Frobnicate"}, "unknown member Frobnicate (0x80020006)"},
      {{"call", "ZEMRA.Import", "ZARareID", "1"}, "wrong number of arguments (0x8002000E)"},
      {{"call", "ZEMRA.Import", "ImportToORLO", "a", "b", "c", "d", "e", "f", "seven"}, "(argument 7) (0x80020005)"},
      {{"call", "ZEMRA.Import", "ImportToORLO", "a", "b", "c", "d", "e", "f", "99999999999"}, "0x8002000A"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Zemra(c.args);
    EXPECT_EQ(r.status, 1) << c.args[2];
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  ProcessResult bad = Zemra({"register", "/nonexistent/lib.so"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("is no component library"), std::string::npos);
}

TEST_F(Cli, InfoListsMembersFromTypeInformation) {
  ProcessResult r = Zemra({"info", "ZEMRA.MailComponent"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Only parts of the listing are compared, so other lines may change without breaking the test.
  EXPECT_NE(r.out.find("  1 SendMail(in BSTR GateWay, BSTR RecipientAddress, BSTR RecipientName, BSTR FromAddress, "
                       "BSTR FromName, BSTR Subject, BSTR MailText, BSTR Signature, BSTR CopyWrite, BSTR Attachment, "
                       "out, retval long MailStatus)  \"method SendMail\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("FileVersion = 1, 0, 0, 1"), std::string::npos);
  EXPECT_NE(r.out.find("ThreadingModel: Apartment"), std::string::npos);

  ProcessResult lib = Zemra({"info", ZEMRA_TEST_IMPORT_LIB});
  ASSERT_EQ(lib.status, 0) << lib.err;
  EXPECT_NE(lib.out.find("3 ZARareID [get](out, retval long pVal)  \"property ZARareID\""), std::string::npos) << lib.out;
  EXPECT_NE(lib.out.find("3 ZARareID [put](in long)"), std::string::npos) << lib.out;
  EXPECT_NE(lib.out.find("InternalName = ORLOIMPORT"), std::string::npos);

  // This has to come last: it takes the import library out of this test's registry, after which
  // the component name no longer resolves and info fails with 1.
  ProcessResult none = Zemra({"unregister", ZEMRA_TEST_IMPORT_LIB});
  EXPECT_EQ(none.status, 0);
  ProcessResult gone = Zemra({"info", "ZEMRA.Import"});
  EXPECT_EQ(gone.status, 1);
}

TEST_F(Cli, EveryCommandAnswersHelpWithItsUsage) {
  // A new command has to be added here by hand, since the test does not read the names from the
  // program.
  const std::string commands[] = {"register", "unregister", "info",   "call",     "init-db",
                                  "dsn",      "export",     "import", "sendmail", "serve"};
  ProcessResult list = Zemra({"help"});
  EXPECT_EQ(list.status, 0);
  for (const std::string& c : commands) {
    ProcessResult help = Zemra({c, "--help"});
    EXPECT_EQ(help.status, 0) << c << ": " << help.err;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(help.out.rfind("usage: zemra " + c + " ", 0), 0u) << c << ": " << help.out;
    EXPECT_EQ(help.err, "") << c;
    EXPECT_EQ(Zemra({"help", c}).out, help.out) << c;
    EXPECT_EQ(Zemra({c, "-h"}).out, help.out) << c;
    EXPECT_NE(list.out.find("zemra " + c + " "), std::string::npos) << c;
  }
  // A usage error prints the same text on standard error.
  ProcessResult wrong = Zemra({"call"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find(Zemra({"help", "call"}).out), std::string::npos) << wrong.err;
  // Further on the line, --help is a member's argument like any other.
  ProcessResult argument = Zemra({"call", "ZEMRA.Import", "ZARareID", "--help"});
  EXPECT_EQ(argument.status, 1) << argument.out;
  EXPECT_EQ(Zemra({"help", "nope"}).status, 2);
  // Only an installed zemra knows its own libraries: from the build folder a library must be named.
  ProcessResult bare = Zemra({"register"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.err, Zemra({"help", "register"}).out);
}

// --help further on among a command's options is read by the command's own parser, which stops there.
TEST_F(Cli, HelpAmongTheOptionsShowsTheUsageAndRunsNothing) {
  // Several rows are incomplete or name a library such as x.so; help must win before missing
  // options or an unusable file are reported, hence status 0 and an empty standard error.
  const std::vector<std::string> cases[] = {
      {"register", "x.so", "--help"},
      {"unregister", "x.so", "-h"},
      {"info", "ZEMRA.Import", "--help"},
      {"call", "--json", "--var", "A=b", "--help"},
      {"init-db", "--kind", "product", "--help"},
      {"dsn", "add", "x", "--help"},
      {"export", "--source", "a", "--quiet", "--help"},
      {"import", "--project", "1", "-h"},
      {"sendmail", "--gateway", "127.0.0.1", "--help"},
      {"serve", "--listen", "127.0.0.1:0", "--help"},
  };
  for (const auto& args : cases) {
    ProcessResult r = Zemra(args);
    EXPECT_EQ(r.status, 0) << testing::PrintToString(args) << ": " << r.err;
    EXPECT_EQ(r.out, Zemra({"help", args[0]}).out) << testing::PrintToString(args);
    EXPECT_EQ(r.err, "") << testing::PrintToString(args);
  }
}

// A usage error exits with 2, writes nothing on standard output and shows the command's usage.
TEST_F(Cli, UsageErrorsExitWith2AndShowTheUsage) {
  // Rows cover an unknown option, an option at the end without its value, a value of the wrong
  // form (novalue has no =, many is no number), a missing argument, a surplus one, and two options
  // that exclude each other. The first word must be the command, because the usage check below is
  // built from it.
  const std::vector<std::string> cases[] = {
      {"register", "--bogus"},
      {"unregister", "--bogus", "x.so"},
      {"info", "ZEMRA.Import", "ZEMRA.Export"},
      {"info", "--bogus"},
      {"call", "--json"},
      {"call", "--request"},
      {"call", "--var", "novalue", "ZEMRA.Import", "ZARareID"},
      {"call", "--colour", "ZEMRA.Import", "ZARareID"},
      {"call", "ZEMRA.Import"},
      {"call", "ZEMRA.Import", "ZARareID=1", "2"},
      {"init-db", "--kind", "product"},
      {"init-db", "--kind", "product", "--force", "dsn"},
      {"init-db", "--kind"},
      {"dsn", "add", "x"},
      {"dsn", "add", "x", "--sqlite"},
      {"dsn", "add", "x", "--sqlite", "a.db", "--postgresql", "host=h port=1 dbname=d"},
      {"dsn", "add", "x", "--sqlite", "a.db", "extra"},
      {"export", "--project", "1", "--quiet"},
      {"export", "--source", "a", "--dest", "b", "--project", "1", "stray"},
      {"import", "--source"},
      {"sendmail", "--gateway", "127.0.0.1", "--to", "b@x", "--from"},
      {"serve", "--listen"},
      {"serve", "--bogus", "1"},
      {"serve", "--workers", "many"},
  };
  for (const auto& args : cases) {
    ProcessResult r = Zemra(args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args) << ": " << r.err;
    EXPECT_EQ(r.out, "") << testing::PrintToString(args);
    EXPECT_NE(r.err.find("usage: zemra " + args[0] + " "), std::string::npos) << testing::PrintToString(args) << ": "
                                                                             << r.err;
  }
}

// A truncated or garbled registry makes every call fail; `register` keeps it aside and rebuilds.
TEST_F(Cli, RegisterRebuildsARegistryItCannotRead) {
  const std::string path = m_env["ZEMRA_REGISTRY"];
  const std::string good = ReadFile(path);
  // Builds a key path of 600 levels below the root, two characters each. The closing bracket is
  // added in the loop's list, so this text stands for nesting that is too deep rather than for a
  // cut-off line.
  std::string deep = "Windows Registry Editor Version 5.00\r\n[HKEY_CLASSES_ROOT";
  for (int i = 0; i < 600; ++i) deep += "\\k";
  // Each round overwrites the registry again, so the repair made in one round does not help the
  // next. The first text is the valid registry cut in half.
  for (const std::string& broken : {good.substr(0, good.size() / 2), std::string("garbage\n"), deep + "]\r\n"}) {
    WriteFile(path, broken);
    // IsODBCValid serves only to show whether a call gets through; its answer is not compared.
    ProcessResult call = Zemra({"call", "ZEMRA.Export", "IsODBCValid", "x", "", ""});
    EXPECT_EQ(call.status, 1);

    ProcessResult r = Zemra({"register", ZEMRA_TEST_EXPORT_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string marker = "kept it as ";
    // The path is taken from the message: it starts after the marker and ends at the next space,
    // so the temporary folder's path must not contain one.
    size_t at = r.err.find(marker);
    ASSERT_NE(at, std::string::npos) << r.err;
    std::string keptAs = r.err.substr(at + marker.size());
    keptAs = keptAs.substr(0, keptAs.find(' '));
    EXPECT_EQ(keptAs.rfind(path + ".broken-", 0), 0u) << keptAs;
    EXPECT_EQ(ReadFile(keptAs), broken);
    std::remove(keptAs.c_str());

    ProcessResult again = Zemra({"call", "ZEMRA.Export", "IsODBCValid", "x", "", ""});
    EXPECT_EQ(again.status, 0) << again.err;
    ProcessResult quiet = Zemra({"register", ZEMRA_TEST_EXPORT_LIB});
    EXPECT_EQ(quiet.err, "");  // a readable registry is left alone
  }
}
