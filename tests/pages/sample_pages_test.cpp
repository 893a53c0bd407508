// The sample application under pages/ through real HTTP (curl against `zemra serve --pages pages`):
// a form that another site's page posts is refused before any page acts on it, in both languages and
// on the host's own /upload, and the mail page attaches only plain files of the upload folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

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

// Forms are posted with a chosen Origin header to a running server, and the tests check both the
// reply and what the upload folder holds afterwards. SetUp lays out the folders, registers the two
// components and then starts the server on the same environment. m_self is the server's own origin
// and also the base of every URL, so a post is foreign exactly when its Origin differs from it.
// Replies are judged by marks that only a page which acted would print, such as MailStatus.
bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

struct Reply {
  int status = 0;
  std::string body;
};

class SamplePages : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdir makes one level at a time, so "uploads" has to come before "uploads/sub".
    for (const char* d : {"uploads", "uploads/sub", "files", "outside"}) ASSERT_EQ(mkdir(m_dir.File(d).c_str(), 0700), 0);
    WriteFile(m_dir.File("files/report.txt"), "the report\n");
    WriteFile(m_dir.File("outside/secret.txt"), "not to be mailed\n");
    // A link that has a plain name inside the upload folder but leads to a file outside it; the
    // attachment test expects it to be refused.
    ASSERT_EQ(symlink(m_dir.File("outside/secret.txt").c_str(), m_dir.File("uploads/passwd").c_str()), 0);
    // Nobody accepts on this port: a page that did try to send would say so at once (MailStatus 0).
    ASSERT_TRUE(m_closedPort.Ok());
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ZEMRA_SPOOL_DIR", m_dir.Path()},
             {"ZEMRA_SMTP_PORT", std::to_string(m_closedPort.Port())}};
    ProcessResult r = RunProcess({ZEMRA_TEST_HOST, "register", ZEMRA_TEST_UPLOAD_LIB, ZEMRA_TEST_MAIL_LIB}, m_env);
    ASSERT_EQ(r.status, 0) << r.err;
    m_server = std::make_unique<ServeProcess>(
        std::vector<std::string>{"--pages", ZEMRA_TEST_SOURCE_DIR "/pages", "--upload-dir", m_dir.File("uploads")}, m_env,
        m_dir.Path());
    ASSERT_GT(m_server->Port(), 0) << m_server->Log();
    m_self = "http://127.0.0.1:" + std::to_string(m_server->Port());
  }

  void TearDown() override { EXPECT_EQ(m_server->Stop(SIGTERM), 0) << m_server->Log(); }

  // The form comes as ready curl arguments, flags included, so one helper serves both multipart
  // and urlencoded posts. curl sends no Origin by itself, which is why it is added here for every
  // post.
  Reply Post(const std::string& path, const std::string& origin, const std::vector<std::string>& form) {
    const std::string body = m_dir.File("reply" + std::to_string(m_count++));
    std::vector<std::string> argv = {ZEMRA_TEST_CURL, "-s", "--max-time", "60", "-o", body, "-w", "%{http_code}",
                                     "-H", "Origin: " + origin};
    argv.insert(argv.end(), form.begin(), form.end());
    argv.push_back(m_self + path);
    ProcessResult r = RunProcess(argv, {}, 90);
    return {r.status == 0 ? std::atoi(r.out.c_str()) : -1, ReadFile(body)};
  }

  // An empty attachment still sends the field, as "Attachment="; the mail page takes that as a
  // mail without a file and goes on to send.
  std::vector<std::string> MailForm(const std::string& attachment) {
    return {"--data-urlencode", "GateWay=127.0.0.1", "--data-urlencode", "RecipientAddress=ann@example.test",
            "--data-urlencode", "FromAddress=zemra@example.test", "--data-urlencode", "Subject=hello",
            "--data-urlencode", "Attachment=" + attachment};
  }

  TempDir m_dir;
  // A member rather than a local, so the port stays taken for the whole test and no other process
  // can start answering on it.
  LoopbackListener m_closedPort{AF_INET, false};
  Environment m_env;
  std::unique_ptr<ServeProcess> m_server;
  std::string m_self;
  int m_count = 0;
};

TEST_F(SamplePages, AnotherSitesFormPostIsRefusedBeforeAnythingIsDone) {
  const std::vector<std::string> upload = {"-F", "title=t", "-F", "file1=@" + m_dir.File("files/report.txt")};
  const std::vector<std::string> export_ = {"--data", "SourceDSN=a&DestinationDSN=b&ProjectID=1"};
  const std::vector<std::string> import = {"--data", "MSDSN=a&WQDSN=b&MSPROJID=1"};
  // Four pages in two languages and the host's /upload make nine targets; with two origins each,
  // that is 18 posts to be refused.
  const std::pair<std::string, std::vector<std::string>> posts[] = {
      {"/mail.asp", MailForm("")}, {"/vb/mail.asp", MailForm("")}, {"/upload.asp", upload}, {"/vb/upload.asp", upload},
      {"/export.asp", export_},    {"/vb/export.asp", export_},    {"/import.asp", import}, {"/vb/import.asp", import},
      {"/upload", upload},
  };
  for (const auto& [path, form] : posts) {
    // Browsers send the literal "null" for origins they do not disclose, such as a sandboxed
    // frame, so it must count as foreign too.
    for (const char* origin : {"http://evil.example", "null"}) {
      Reply r = Post(path, origin, form);
      EXPECT_EQ(r.status, 403) << path << " from " << origin << ": " << r.body;
      EXPECT_TRUE(Contains(r.body, "only from this site")) << path;
      // One mark for each kind of page: the mail result, the export or import code, and the
      // upload's confirmation. Any of them would mean that the page ran before the refusal.
      EXPECT_FALSE(Contains(r.body, "MailStatus") || Contains(r.body, "id=\"code\"") || Contains(r.body, "saved"))
          << path;
    }
  }
  // Just the link and the subfolder from SetUp: none of the refused uploads left a file.
  EXPECT_EQ(FolderEntries(m_dir.File("uploads")), (std::vector<std::string>{"passwd", "sub"}));

  // The same forms from this site's own pages go through.
  Reply own = Post("/upload.asp", m_self, upload);
  EXPECT_EQ(own.status, 200) << own.body;
  EXPECT_TRUE(Contains(own.body, "saved as report.txt")) << own.body;
  // Sent under another name, because report.txt has just been saved in the same folder by the page
  // above.
  own = Post("/upload", m_self, {"-F", "file1=@" + m_dir.File("files/report.txt") + ";filename=second.txt"});
  EXPECT_EQ(own.status, 200) << own.body;
  EXPECT_EQ(ReadFile(m_dir.File("uploads/second.txt")), "the report\n");
  own = Post("/mail.asp", m_self, MailForm(""));
  EXPECT_EQ(own.status, 200) << own.body;
  EXPECT_TRUE(Contains(own.body, "MailStatus 0")) << own.body;  // it tried: nobody listens there
}

TEST_F(SamplePages, MailAttachesOnlyPlainFilesOfTheUploadFolder) {
  // Written before the refusals, so that "sub/../fine.txt" leads to a real file and is turned down
  // for its form, not because nothing is there.
  WriteFile(m_dir.File("uploads/fine.txt"), "fine\n");
  for (const char* page : {"/mail.asp", "/vb/mail.asp"}) {
    // In turn: a link, a name that does not exist, a folder, a path out of the folder, a name with
    // a leading dot, and a roundabout path back into it.
    for (const char* name : {"passwd", "missing.txt", "sub", "../outside/secret.txt", ".hidden", "sub/../fine.txt"}) {
      Reply r = Post(page, m_self, MailForm(name));
      // Unlike the 403 for a foreign origin, a bad attachment name is told inside an ordinary
      // page, so the status alone would not show it.
      EXPECT_EQ(r.status, 200) << page << " " << name;
      EXPECT_TRUE(Contains(r.body, "must be the name of an uploaded file")) << page << " " << name << ": " << r.body;
      EXPECT_FALSE(Contains(r.body, "MailStatus")) << page << " " << name;
    }
    // A plain file of the folder gets as far as the gateway.
    Reply r = Post(page, m_self, MailForm("fine.txt"));
    // MailStatus 0 is the good outcome here: the name was accepted and only the closed port
    // stopped the mail.
    EXPECT_TRUE(Contains(r.body, "MailStatus 0")) << page << ": " << r.body;
  }
}

}  // namespace
