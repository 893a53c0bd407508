// A long-running page host that opens one database connection per request: thousands of them one
// after another leave its resident memory where it was after the first few hundred. The SQLite
// driver, which loads and unloads the ODBC installer library around each connection, used to leave
// that library's settings cache behind every time (some 4 KB a connection).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/serve/raw_connection.h"
#include "tests/serve/serve_process.h"
#include "tests/support/process.h"
#include "tests/support/test_db.h"

namespace {

using zemra::schema::SchemaKind;
using zemra::test::Backend;
using zemra::test::CreateSchemaDb;
using zemra::test::TestDb;
using zemra::test::ZemraHost;

// VmRSS of process pid in KiB; -1 when it cannot be read.
long ResidentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Posts the chart form for project 1 of db on a connection of its own; returns the whole answer.
std::string PostChart(int port, const TestDb& db) {
  const std::string body = "dsn=" + db.dsn + "&uid=&pwd=&project=1";
  RawConnection connection(port);
  connection.Send("POST /chart HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
  return connection.ReceiveAll();
}

TEST(ServeConnections, ThousandsOfSequentialConnectionsDoNotGrowTheServer) {
  constexpr int kWarmUp = 300, kConnections = 3000;
  constexpr long kBoundKib = 1024;
  ZemraHost host{ZEMRA_TEST_HOST};
  const TestDb db = CreateSchemaDb(Backend::kSqlite, SchemaKind::kProduct, true);
  // A private copy of odbc.ini: tests running beside this one add and remove their DSNs in the
  // shared file, and every change of it lets one copy of the installer library's cache go.
  const std::string ini = host.Dir().File("odbc.ini");
  {
    std::ifstream shared(std::getenv("ODBCINI") != nullptr ? std::getenv("ODBCINI") : "");
    ASSERT_TRUE(shared.good()) << "ODBCINI names no readable file";
    std::ofstream own(ini);
    own << shared.rdbuf();
  }
  host.Env()["ODBCINI"] = ini;
  ServeProcess server({"--upload-dir", host.Dir().Path()}, host.Env(), host.Dir().Path());
  ASSERT_GT(server.Port(), 0) << server.Log();

  // Every answer must be the drawn chart: a connection that failed would cost nothing.
  int wrong = 0;
  std::string lastWrong;
  auto post = [&] {
    const std::string answer = PostChart(server.Port(), db);
    if (answer.rfind("HTTP/1.1 200", 0) != 0 || answer.find("<p id=\"summary\">") == std::string::npos) {
      ++wrong;
      lastWrong = answer;
    }
  };
  for (int i = 0; i < kWarmUp; ++i) post();
  const long before = ResidentKib(server.Pid());
  for (int i = 0; i < kConnections; ++i) post();
  const long after = ResidentKib(server.Pid());
  ASSERT_EQ(wrong, 0) << lastWrong.substr(0, 2000);
  ASSERT_GT(before, 0);
  EXPECT_LT(after - before, kBoundKib) << "VmRSS " << before << " KiB after " << kWarmUp << " connections, "
                                       << after << " KiB after " << kConnections << " more";
}

}  // namespace
