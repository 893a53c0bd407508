// Passwords that hold connection-string syntax, through every way a job reaches a data source: the
// export and import commands (options and environment variables), the page host's /chart form and
// the components' job methods, on both back ends. The marker library never loads, a password that
// names another database changes neither the job's result nor its exit status, and a NUL inside a
// password is refused, never cut off.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "export/export_result.h"
#include "host/automation_client.h"
#include "import/import_result.h"
#include "tests/serve/serve_process.h"
#include "tests/support/process.h"
#include "tests/support/test_db.h"

namespace {

using zemra::host::AutomationError;
using zemra::host::DispatchObject;
using zemra::host::ResultText;
using zemra::host::TextArgument;
using zemra::schema::SchemaKind;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateSchemaDb;
using zemra::test::ProcessResult;
using zemra::test::QueryRows;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TestDb;
using zemra::test::WithPassword;
using zemra::test::ZemraHost;

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Every byte percent-encoded, for a form body that carries any byte as it is.
std::string FormValue(const std::string& value) {
  std::string out;
  char hex[4];
  for (unsigned char c : value) {
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

class JobLogin : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    ProcessResult r = m_host.Register({ZEMRA_TEST_EXPORT_LIB, ZEMRA_TEST_IMPORT_LIB});
    ASSERT_EQ(r.status, 0) << r.err;
    m_product = CreateSchemaDb(GetParam(), SchemaKind::kProduct, true);
    m_other = CreateSchemaDb(GetParam(), SchemaKind::kProduct);  // holds no project
    m_marker = m_host.Dir().File("marker.loaded");
    m_host.Env()["ZEMRA_TEST_MARKER"] = m_marker;
  }

  ProcessResult Zemra(std::vector<std::string> args) { return m_host.Run(std::move(args)); }

  // The attribute that would point a connection at the other database.
  std::string OtherDatabase() const {
    if (GetParam() == Backend::kPostgres)
      return "Database=" + QueryRows(m_other, "SELECT current_database()")[0][0];
    return "Database=" + std::string(std::getenv("ZEMRA_TEST_DIR")) + "/" + m_other.dsn + ".db";
  }

  // Passwords that try to add an attribute (load the marker library, read the other database), with
  // and without the quoting of the syntax, and one that holds every character of it.
  std::vector<std::string> Passwords() const {
    const std::string load = std::string("LoadExt=") + ZEMRA_TEST_MARKER_LIB;
    return {"x;" + load + ";", ";" + OtherDatabase() + ";", "}" + load + ";{", "{a;b}=c;" + OtherDatabase()};
  }

  // Exports project 1 of product to exchange, one password by option and the other through its
  // variable; sourceByOption picks which.
  ProcessResult Export(const TestDb& product, const TestDb& exchange, bool sourceByOption) {
    m_host.Env().erase("ZEMRA_SOURCE_PWD");
    m_host.Env().erase("ZEMRA_DEST_PWD");
    std::vector<std::string> args = {"export", "--source", product.dsn, "--source-user", product.uid,
                                     "--dest", exchange.dsn, "--dest-user", exchange.uid, "--project", "1"};
    if (sourceByOption) {
      args.insert(args.end(), {"--source-password", product.pwd});
      m_host.Env()["ZEMRA_DEST_PWD"] = exchange.pwd;
    } else {
      args.insert(args.end(), {"--dest-password", exchange.pwd});
      m_host.Env()["ZEMRA_SOURCE_PWD"] = product.pwd;
    }
    return Zemra(args);
  }

  ZemraHost m_host{ZEMRA_TEST_HOST};
  TestDb m_product, m_other;
  std::string m_marker;
};

TEST_P(JobLogin, ExportReportsTheCopyWhateverThePasswordsHold) {
  TestDb exchange = CreateSchemaDb(GetParam(), SchemaKind::kExchange);
  for (const std::string& pwd : Passwords()) {
    for (bool sourceByOption : {true, false}) {
      SCOPED_TRACE(pwd + (sourceByOption ? " (source by option)" : " (source by variable)"));
      ProcessResult r = Export(WithPassword(m_product, pwd), WithPassword(exchange, pwd), sourceByOption);
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_EQ(r.out.rfind("result 0: project copied and committed\nexchange project: ", 0), 0u) << r.out;
      EXPECT_EQ(r.err, "");
    }
  }
  EXPECT_EQ(QueryRows(exchange, "SELECT count(*) FROM project_information")[0][0],
            std::to_string(2 * Passwords().size()));
  EXPECT_FALSE(Exists(m_marker)) << "a library named in a password was loaded";
}

TEST_P(JobLogin, ImportReportsTheCopyWhateverThePasswordsHold) {
  TestDb exchange = CreateSchemaDb(GetParam(), SchemaKind::kExchange);
  ProcessResult r = Export(m_product, exchange, true);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string project = QueryRows(exchange, "SELECT ProjectID FROM project_information")[0][0];
  for (const std::string& pwd : Passwords()) {
    SCOPED_TRACE(pwd);
    const TestDb source = WithPassword(exchange, pwd);
    const TestDb dest = WithPassword(CreateSchemaDb(GetParam(), SchemaKind::kProduct), pwd);
    m_host.Env().erase("ZEMRA_SOURCE_PWD");
    m_host.Env()["ZEMRA_DEST_PWD"] = pwd;
    r = Zemra({"import", "--source", source.dsn, "--source-user", source.uid, "--source-password", pwd, "--dest",
               dest.dsn, "--dest-user", dest.uid, "--project", project});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("RetVal 0: the project was imported and committed\n", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(QueryRows(dest, "SELECT count(*) FROM project")[0][0], "1");
  }
  EXPECT_FALSE(Exists(m_marker)) << "a library named in a password was loaded";
}

TEST_P(JobLogin, ChartDrawsTheNamedDataSourceWhateverThePasswordHolds) {
  ServeProcess server({"--upload-dir", m_host.Dir().Path()}, m_host.Env(), m_host.Dir().Path());
  ASSERT_GT(server.Port(), 0) << server.Log();
  int n = 0;
  auto post = [&](const TestDb& login, const std::string& pwd) {
    const std::string pageFile = m_host.Dir().File("chart" + std::to_string(n++) + ".html");
    ProcessResult r = RunProcess({ZEMRA_TEST_CURL, "-s", "--max-time", "60", "-o", pageFile, "-w", "%{http_code}",
                                  "--data-raw",
                                  "dsn=" + FormValue(login.dsn) + "&uid=" + FormValue(login.uid) +
                                      "&pwd=" + FormValue(pwd) + "&project=1",
                                  server.Url("/chart")},
                                 {}, 90);
    EXPECT_EQ(r.out, "200");
    return ReadFile(pageFile);
  };
  for (const std::string& pwd : Passwords()) {
    SCOPED_TRACE(pwd);
    const std::string page = post(WithPassword(m_product, pwd), pwd);
    EXPECT_NE(page.find("<p id=\"summary\">"), std::string::npos) << page;
    // The same text as the user name: SQLite takes no login and reads the named database, and
    // PostgreSQL knows no such role; neither reaches the other database.
    TestDb hostileUser = m_product;
    hostileUser.uid = pwd;
    const std::string answer = post(hostileUser, m_product.pwd);
    EXPECT_NE(answer.find(GetParam() == Backend::kSqlite ? "<p id=\"summary\">"
                                                         : "cannot be read with these credentials"),
              std::string::npos)
        << answer;
  }
  // Cut at the NUL, the password would be the role's; the whole of it is refused instead.
  const TestDb login = WithPassword(m_product, "a");
  EXPECT_NE(post(login, "a").find("<p id=\"summary\">"), std::string::npos);
  EXPECT_NE(post(login, std::string("a\0b", 3)).find("cannot be read with these credentials"), std::string::npos);
  EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Log();
  EXPECT_FALSE(Exists(m_marker)) << "a library named in a password was loaded into the page host";
}

// The job methods and the data-source check, called by name as a page calls them: a NUL inside
// either password fails the job with the open-failure code of that side, and the check answers 0,
// where the password cut at the NUL would open the data source.
TEST_P(JobLogin, JobMethodsRefuseANulInsideAPassword) {
  setenv("ZEMRA_REGISTRY", m_host.Env()["ZEMRA_REGISTRY"].c_str(), 1);
  const TestDb product = WithPassword(m_product, "a");
  const TestDb exchange = WithPassword(CreateSchemaDb(GetParam(), SchemaKind::kExchange), "a");
  const std::string cut("a\0b", 3);
  struct Case {
    const char* progId;
    const char* member;
    const TestDb& from;
    const TestDb& to;
    int fromFails, toFails;
  } cases[] = {
      {"ZEMRA.Export", "ExportData", product, exchange, zemra::exporting::kExportSourceOpenFailed,
       zemra::exporting::kExportDestinationFailed},
      {"ZEMRA.Import", "ImportToORLO", exchange, product, zemra::importing::kImportExchangeOpenFailed,
       zemra::importing::kImportProductOpenFailed},
  };
  for (const Case& c : cases) {
    AutomationError error{S_OK, ""};
    auto object = DispatchObject::Create(c.progId, &error);
    ASSERT_TRUE(object) << error.message;
    auto run = [&](const std::string& fromPwd, const std::string& toPwd) {
      zemra::com::CComVariant result;
      EXPECT_EQ(object->Call(c.member,
                             {TextArgument(c.from.dsn), TextArgument(c.from.uid), TextArgument(fromPwd),
                              TextArgument(c.to.dsn), TextArgument(c.to.uid), TextArgument(toPwd),
                              zemra::com::CComVariant(static_cast<LONG>(1))},
                             &result, &error),
                S_OK)
          << error.message;
      return ResultText(result).value_or("");
    };
    SCOPED_TRACE(c.member);
    EXPECT_EQ(run(cut, "a"), std::to_string(c.fromFails));
    EXPECT_EQ(run("a", cut), std::to_string(c.toFails));
    // The data-source check answers 0 (does not open) for the same password.
    auto check = [&](const std::string& pwd) {
      zemra::com::CComVariant result;
      EXPECT_EQ(object->Call("IsODBCValid", {TextArgument(product.dsn), TextArgument(product.uid), TextArgument(pwd)},
                             &result, &error),
                S_OK)
          << error.message;
      return ResultText(result).value_or("");
    };
    EXPECT_EQ(check("a"), "2");
    EXPECT_EQ(check(cut), "0");
  }
  EXPECT_EQ(QueryRows(exchange, "SELECT count(*) FROM project_information")[0][0], "0");
}

INSTANTIATE_TEST_SUITE_P(Backends, JobLogin, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
