// The sample application's pages tell a failure as a failure, with the reason the component gave:
// a project that is not there (as the command line tells it), a data source the driver manager does
// not know, a mail server that cannot be reached, a file that cannot be saved. Driven by curl, once
// through the JScript pages and once through the VBScript ones.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/serve/serve_process.h"
#include "tests/support/loopback_listener.h"

namespace {

using zemra::test::Environment;
using zemra::test::LoopbackListener;
using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

// Each test posts a form with curl to a page of a running server and looks for exact pieces of
// HTML in the reply. SetUp works in a fixed order: the environment, the components' registration,
// the data sources, their databases and last the server, because every zemra process gets its
// state through m_env. Post returns the HTTP status beside the body, since some failures here are
// told inside a page with status 200 and others by a 409 or 500. The test parameter is the path
// prefix of the pages, which runs every test once per script language.
bool Contains(const std::string& haystack, const std::string& needle) { return haystack.find(needle) != std::string::npos; }

struct Reply {
  int status = 0;
  std::string body;
};

class SamplePageFailures : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // Declared outside the block so that the number outlives the listener: by the time it goes
    // into ZEMRA_SMTP_PORT, the listener that found it is gone.
    int closed;
    {
      LoopbackListener held(AF_INET, false);
      ASSERT_TRUE(held.Ok());
      closed = held.Port();
    }
    // The registry, the data source list and the spool lie under m_dir, so the two language runs
    // share none of them. The command line calls and the server must get the same map, or the
    // server would not find what was registered.
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ODBCINI", m_dir.File("odbc.ini")},
             {"ZEMRA_SPOOL_DIR", m_dir.Path()}, {"ZEMRA_SMTP_PORT", std::to_string(closed)},
             {"ZEMRA_SMTP_TIMEOUT", "10"}};
    ASSERT_EQ(0, mkdir(m_dir.File("uploads").c_str(), 0700));
    ASSERT_EQ(0, Zemra({"register", ZEMRA_TEST_LIB_DIR "/ORLOExport.so", ZEMRA_TEST_LIB_DIR "/ORLOImport.so",
                        ZEMRA_TEST_LIB_DIR "/ZEMRAFileUpload.so", ZEMRA_TEST_LIB_DIR "/ZEMRAMailComponent.so"})
                     .status);
    for (const char* db : {"product", "exchange"})
      ASSERT_EQ(0, Zemra({"dsn", "add", std::string("sp_") + db, "--sqlite", m_dir.File(std::string(db) + ".db")}).status);
    // Only the product database gets --sample; the export test counts on finding project 1 there,
    // while 999 has to stay missing.
    ASSERT_EQ(0, Zemra({"init-db", "--kind", "product", "--sample", "sp_product"}).status);
    ASSERT_EQ(0, Zemra({"init-db", "--kind", "exchange", "sp_exchange"}).status);
    m_server = std::make_unique<ServeProcess>(
        std::vector<std::string>{"--pages", ZEMRA_TEST_SOURCE_DIR "/pages", "--upload-dir", m_dir.File("uploads")}, m_env,
        m_dir.Path());
    ASSERT_GT(m_server->Port(), 0) << m_server->Log();
  }
  void TearDown() override {
    // googletest calls TearDown even when an assertion ended SetUp early, and then there may be no
    // server to stop.
    if (m_server) {
      EXPECT_EQ(0, m_server->Stop(SIGTERM)) << m_server->Log();
    }
  }
  ProcessResult Zemra(std::vector<std::string> args) {
    args.insert(args.begin(), ZEMRA_TEST_HOST);
    return RunProcess(args, m_env);
  }
  // Posts the fields (curl -F for a multipart form with files, --data-urlencode otherwise) to the page.
  Reply Post(const std::string& page, const std::vector<std::string>& fields, bool multipart = false) {
    // A fresh file for each post (reply1, reply2, ...), so a curl that fails cannot leave an
    // earlier reply to be read as its own.
    const std::string body = m_dir.File("reply" + std::to_string(++m_count));
    // With the body sent to a file by -o, standard output holds nothing but the status code that
    // -w prints.
    std::vector<std::string> argv = {ZEMRA_TEST_CURL, "-s", "--max-time", "60", "-o", body, "-w", "%{http_code}"};
    for (const std::string& f : fields) argv.insert(argv.end(), {multipart ? "-F" : "--data-urlencode", f});
    // The prefix is empty or "/vb", which gives "/export.asp" or "/vb/export.asp".
    argv.push_back(m_server->Url(GetParam() + "/" + page));
    // The 90 s limit lies above curl's own 60 s, so curl gives up first and reports it by its exit
    // status.
    ProcessResult r = RunProcess(argv, {}, 90);
    // Without --fail curl exits with 0 on a 409 or 500 too, so those codes come through as they
    // are; -1 means that curl itself failed.
    return {r.status == 0 ? std::atoi(r.out.c_str()) : -1, ReadFile(body)};
  }

  // Declared before m_server and so destroyed after it: the folder outlasts the server that works
  // in it.
  TempDir m_dir;
  Environment m_env;
  std::unique_ptr<ServeProcess> m_server;
  int m_count = 0;
};

TEST_P(SamplePageFailures, ExportTellsAMissingProjectAndAnUnknownDataSource) {
  Reply r = Post("export.asp", {"SourceDSN=sp_product", "DestinationDSN=sp_exchange", "ProjectID=999"});
  EXPECT_EQ(200, r.status);
  // The code is 0 here and also in the successful export below; only the class and the text tell
  // the two apart.
  EXPECT_TRUE(Contains(r.body, "<td id=\"result\" class=\"failed\"><span id=\"code\">0</span>: no project 999 in the "
                               "product database: nothing written</td>"))
      << r.body;

  // The password is sent only so that the page, which reports the failed source at length, can be
  // checked for not repeating it. IM002 is ODBC's state for a data source name that is not found.
  r = Post("export.asp", {"SourceDSN=sp_nowhere", "DestinationDSN=sp_exchange", "SourcePWD=hidden-4711", "ProjectID=1"});
  EXPECT_TRUE(Contains(r.body, "<td id=\"result\" class=\"failed\"><span id=\"code\">1</span>")) << r.body;
  EXPECT_TRUE(Contains(r.body, "<td id=\"reason\" class=\"failed\">opening the product database failed: SQLSTATE IM002"))
      << r.body;
  EXPECT_TRUE(Contains(r.body, "<td id=\"source\">sp_nowhere: cannot be opened, or holds neither database (opening the "
                               "data source failed: SQLSTATE IM002: "))
      << r.body;
  // Each source is judged on its own: the destination is still described as usable although the
  // export failed at the source.
  EXPECT_TRUE(Contains(r.body, "<td id=\"destination\">sp_exchange: an exchange database</td>")) << r.body;
  EXPECT_FALSE(Contains(r.body, "hidden-4711"));

  r = Post("export.asp", {"SourceDSN=sp_product", "DestinationDSN=sp_exchange", "ProjectID=1"});
  EXPECT_TRUE(Contains(r.body, "<td id=\"result\" class=\"ok\"><span id=\"code\">0</span>")) << r.body;
  EXPECT_FALSE(Contains(r.body, "id=\"reason\"")) << r.body;
}

TEST_P(SamplePageFailures, ImportOfAMissingProjectOffersNoChart) {
  Reply r = Post("import.asp", {"MSDSN=sp_exchange", "WQDSN=sp_product", "MSPROJID=42"});
  EXPECT_EQ(200, r.status);
  EXPECT_TRUE(Contains(r.body, "<td id=\"result\" class=\"failed\"><span id=\"code\">0</span>: no project 42 in the "
                               "exchange database: nothing imported</td>"))
      << r.body;
  // The cell is still there but empty, as no new project was made that a chart could show.
  EXPECT_TRUE(Contains(r.body, "<td id=\"newproject\"></td>")) << r.body;
  EXPECT_FALSE(Contains(r.body, "id=\"chart\"")) << r.body;
}

TEST_P(SamplePageFailures, MailShowsWhyItWasNotSent) {
  // The gateway is the loopback address and the port comes from ZEMRA_SMTP_PORT, so the attempt
  // ends at the closed port. The wording of the reason is left open.
  Reply r = Post("mail.asp", {"GateWay=127.0.0.1", "RecipientAddress=bob@example.org", "FromAddress=ann@example.org",
                              "Subject=Hi", "MailText=Hello"});
  EXPECT_TRUE(Contains(r.body, "<p id=\"status\" class=\"failed\">MailStatus 0: the mail was not sent</p>")) << r.body;
  EXPECT_TRUE(Contains(r.body, "<p id=\"reason\" class=\"failed\">")) << r.body;
}

TEST_P(SamplePageFailures, AnUploadThatIsNotSavedIsAFailurePage) {
  WriteFile(m_dir.File("notes.txt"), "some notes\n");
  Reply r = Post("upload.asp", {"file1=@" + m_dir.File("notes.txt")}, true);
  EXPECT_EQ(200, r.status) << r.body;
  EXPECT_TRUE(Contains(r.body, "<h1>Upload received</h1>")) << r.body;
  // The same file again: uploads/notes.txt exists from the first post, so the answer turns from
  // 200 to 409.
  r = Post("upload.asp", {"file1=@" + m_dir.File("notes.txt")}, true);
  EXPECT_EQ(409, r.status) << r.body;
  EXPECT_TRUE(Contains(r.body, "<h1>Upload not saved</h1>")) << r.body;
  EXPECT_TRUE(Contains(r.body, "not saved: notes.txt exists already")) << r.body;
  // A folder the page cannot write in: the system's reason.
  ASSERT_EQ(0, unlink(m_dir.File("uploads/notes.txt").c_str()));
  // rmdir takes only an empty folder, hence the unlink before it; its success also shows that the
  // refused second upload left nothing behind.
  ASSERT_EQ(0, rmdir(m_dir.File("uploads").c_str()));
  // Sent as file2 this time, to see that the message names the form field along with the folder.
  r = Post("upload.asp", {"file2=@" + m_dir.File("notes.txt")}, true);
  EXPECT_EQ(500, r.status) << r.body;
  EXPECT_TRUE(Contains(r.body, "not saved: saving file2 to " + m_dir.File("uploads") + ": No such file or directory"))
      << r.body;
}

INSTANTIATE_TEST_SUITE_P(Languages, SamplePageFailures, testing::Values(std::string(""), std::string("/vb")),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Test names may hold only letters, digits and underscores, so neither
                           // "" nor "/vb" could serve as one.
                           return info.param.empty() ? std::string("JScript") : std::string("VBScript");
                         });

}  // namespace
