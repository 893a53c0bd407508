// `zemra serve` held busy by clients that keep connections open: bodies that sent a burst and went
// quiet, bodies that never come, headers that never end, more requests than its workers and line
// take, and more connections than its descriptors allow. Normal requests must still be answered, and
// what is turned away gets 503 with Retry-After.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/serve/raw_connection.h"
#include "tests/serve/serve_process.h"

namespace {

using zemra::test::Environment;
using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

using Connections = std::vector<std::unique_ptr<RawConnection>>;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

// The head of an upload of `length` bytes.
std::string UploadHead(size_t length) {
  return "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
         "Content-Length: " + std::to_string(length) + "\r\n\r\n";
}

// The start of an upload's one file part, `bytes` long in all.
std::string UploadBody(size_t bytes) {
  const std::string start = "--XyZ\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"a.bin\"\r\n\r\n";
  return start + std::string(bytes - start.size(), 'a');
}

// Opens `count` connections from `from` that each send `bytes`.
Connections Open(int port, size_t count, const std::string& bytes, const std::string& from = "") {
  Connections out;
  for (size_t i = 0; i < count; ++i) {
    out.push_back(std::make_unique<RawConnection>(port, from));
    EXPECT_TRUE(out.back()->Connected() && out.back()->Send(bytes)) << i;
  }
  return out;
}

class BusyHost : public ::testing::Test {
 protected:
  void SetUp() override {
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ZEMRA_SPOOL_DIR", m_dir.File("spool")}};
    for (const char* folder : {"spool", "uploads", "scratch", "site"})
      ASSERT_EQ(mkdir(m_dir.File(folder).c_str(), 0700), 0);
    ProcessResult r = RunProcess({ZEMRA_TEST_HOST, "register", ZEMRA_TEST_UPLOAD_LIB}, m_env);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  void Start(std::vector<std::string> args) {
    args.insert(args.end(), {"--upload-dir", m_dir.File("uploads")});
    m_server = std::make_unique<ServeProcess>(args, m_env, m_dir.Path());
    ASSERT_GT(m_server->Port(), 0) << m_server->Log();
  }

  void TearDown() override {
    if (m_server) {
      EXPECT_EQ(m_server->Stop(SIGTERM), 0) << m_server->Log();
    }
  }

  // The HTTP status of curl's request to `path` (a generous time-out, so that a test cannot hang).
  int Curl(const std::string& path, const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {ZEMRA_TEST_CURL, "-s", "--max-time", "60", "-o", "/dev/null", "-w", "%{http_code}"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(m_server->Url(path));
    ProcessResult r = RunProcess(argv, {}, 90);
    return r.status == 0 ? std::atoi(r.out.c_str()) : -r.status;
  }

  TempDir m_dir;
  Environment m_env;
  std::unique_ptr<ServeProcess> m_server;
};

}  // namespace

TEST_F(BusyHost, BodiesThatWentQuietAfterABurstAreClosedOnceTheWindowFallsShort) {
  // 10 KB a second over the last 3 s; a megabyte at the start would have bought 100 s on average.
  Start({"--body-timeout", "2", "--body-rate-window", "3", "--body-min-rate", "10K"});
  Connections quiet = Open(m_server->Port(), 4, UploadHead(20 << 20) + UploadBody(1 << 20));
  // A sender that keeps 20 KB a second all along is served to the end.
  RawConnection steady(m_server->Port());
  const std::string body = UploadBody(100000 - 9) + "\r\n--XyZ--\r\n";
  ASSERT_TRUE(steady.Send(UploadHead(body.size())));
  for (size_t at = 0; at < body.size(); at += 2000) {
    ASSERT_TRUE(steady.Send(body.substr(at, 2000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(StatusLine(steady.ReceiveAll()), "HTTP/1.1 200 OK");
  for (auto& c : quiet) EXPECT_EQ(StatusLine(c->ReceiveAll(30)), "HTTP/1.1 408 Request Timeout");
  EXPECT_EQ(FolderEntries(m_dir.File("uploads")), std::vector<std::string>{"a.bin"});
}

TEST_F(BusyHost, ANormalRequestIsAnsweredBesideSlowBodiesAndBodiesThatNeverCome) {
  // The default limits (64 workers), but for the cap on connections still sending headers: all 264
  // come from one address, and on a loaded machine the host may not yet have read the headers of
  // many of them when the next ones arrive (that cap has a test of its own below).
  Start({"--max-header-connections-per-address", "1000", "--max-header-connections", "1000"});
  // 64 uploads that sent a megabyte each and went quiet, 200 that sent their headers only.
  Connections slow = Open(m_server->Port(), 64, UploadHead(20 << 20) + UploadBody(1 << 20));
  Connections headersOnly = Open(m_server->Port(), 200, UploadHead(20 << 20));
  // Every one of them has reached its page (each page makes its spool file).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (FolderEntries(m_dir.File("spool")).size() < 64 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_GE(FolderEntries(m_dir.File("spool")).size(), 64u);
  EXPECT_EQ(Curl("/upload"), 200);
  WriteFile(m_dir.File("scratch/small.bin"), "small");
  EXPECT_EQ(Curl("/upload", {"-F", "file1=@" + m_dir.File("scratch/small.bin")}), 200);
  EXPECT_EQ(FolderEntries(m_dir.File("uploads")), std::vector<std::string>{"small.bin"});
  for (auto* group : {&slow, &headersOnly})
    for (auto& c : *group) EXPECT_TRUE(c->Unanswered());
}

TEST_F(BusyHost, RequestsPastTheLineGet503WithRetryAfter) {
  // One worker, one place in line: a page that runs until its time-out holds the worker.
  WriteFile(m_dir.File("site/spin.asp"), "<% Do : Loop %>");
  Start({"--pages", m_dir.File("site"), "--script-timeout", "3", "--workers", "1", "--max-queue", "1",
         "--retry-after", "7"});
  const std::string spin = "GET /spin.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  RawConnection running(m_server->Port());
  ASSERT_TRUE(running.Send(spin));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RawConnection inLine(m_server->Port());
  ASSERT_TRUE(inLine.Send(spin));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const char* path : {"/spin.asp", "/upload"}) {
    RawConnection turnedAway(m_server->Port());
    ASSERT_TRUE(turnedAway.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    const std::string answer = turnedAway.ReceiveAll(30);
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 503 Service Unavailable") << path;
    EXPECT_TRUE(Contains(answer, "\r\nRetry-After: 7\r\n")) << answer;
  }
  // The two that got in are served in turn (their page ends at its time-out), and the line is free again.
  EXPECT_EQ(StatusLine(running.ReceiveAll()), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(StatusLine(inLine.ReceiveAll()), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(Curl("/upload"), 200);
}

TEST_F(BusyHost, ConnectionsStillSendingHeadersAreCappedPerAddressAndInAll) {
  Start({"--max-header-connections-per-address", "3", "--max-header-connections", "5", "--retry-after", "4"});
  const std::string partial = "GET /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  Connections local = Open(m_server->Port(), 3, partial);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // A fourth from the same address makes the oldest of that address go.
  local.push_back(std::make_unique<RawConnection>(m_server->Port()));
  ASSERT_TRUE(local.back()->Send(partial));
  const std::string answer = local[0]->ReceiveAll(30);
  EXPECT_EQ(StatusLine(answer), "HTTP/1.1 503 Service Unavailable");
  EXPECT_TRUE(Contains(answer, "\r\nRetry-After: 4\r\n")) << answer;
  // Other addresses have places of their own, up to five waiting in all; past that the oldest of
  // all goes.
  Connections others = Open(m_server->Port(), 1, partial, "127.0.0.2");
  Connections more = Open(m_server->Port(), 1, partial, "127.0.0.3");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (size_t i = 1; i < local.size(); ++i) EXPECT_TRUE(local[i]->Unanswered()) << i;
  EXPECT_TRUE(others[0]->Unanswered());
  Connections sixth = Open(m_server->Port(), 1, partial, "127.0.0.4");
  EXPECT_EQ(StatusLine(local[1]->ReceiveAll(30)), "HTTP/1.1 503 Service Unavailable");
  for (size_t i = 2; i < local.size(); ++i) EXPECT_TRUE(local[i]->Unanswered()) << i;
  for (auto* group : {&others, &more, &sixth}) EXPECT_TRUE((*group)[0]->Unanswered());
  // A client that sends its headers at once is served, and one still waiting finishes normally.
  EXPECT_EQ(Curl("/upload"), 200);
  ASSERT_TRUE(sixth[0]->Send("\r\n"));
  EXPECT_EQ(StatusLine(sixth[0]->ReceiveAll()), "HTTP/1.1 200 OK");
}

TEST_F(BusyHost, OpenConnectionsStayBelowTheDescriptorLimit) {
  // The server starts with 300 descriptors and keeps 284 of them back: 16 connections at most.
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  lowered.rlim_cur = 300;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  Start({"--reserved-files", "284"});
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  EXPECT_TRUE(Contains(m_server->Log(), "zemra serve: at most 16 connections at once (descriptor limit 300, 284 kept "
                                        "for files, databases and the spool; 2048 asked)"))
      << m_server->Log();

  // Fifteen uploads waiting for their bodies and one client still sending its headers fill the
  // places; a new client makes the one at the headers go, and is served.
  Connections waiting = Open(m_server->Port(), 15, UploadHead(1 << 20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RawConnection trickler(m_server->Port());
  ASSERT_TRUE(trickler.Send("GET /upload HTTP/1.1\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Curl("/upload"), 200);
  EXPECT_EQ(StatusLine(trickler.ReceiveAll(30)), "HTTP/1.1 503 Service Unavailable");
  // With every place held by a request at its page, the new client is the one turned away.
  waiting.push_back(std::make_unique<RawConnection>(m_server->Port()));
  ASSERT_TRUE(waiting.back()->Send(UploadHead(1 << 20)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  RawConnection refused(m_server->Port());
  ASSERT_TRUE(refused.Send("GET /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const std::string answer = refused.ReceiveAll(30);
  EXPECT_EQ(StatusLine(answer), "HTTP/1.1 503 Service Unavailable");
  EXPECT_TRUE(Contains(answer, "\r\nRetry-After: 5\r\n")) << answer;
  for (auto& c : waiting) EXPECT_TRUE(c->Unanswered()) << c->ReceiveAll(1);
}
