// `zemra serve` through real HTTP clients: curl uploads saved byte for byte with the items shown
// escaped, fifty uploads at once, refused bodies that never reach the spool folder, a spool failure
// reported as one, and a clean stop on SIGINT and SIGTERM; and attacks on its limits: trickling
// clients, oversized headers, aborted uploads, a full spool folder, too many parts, a huge value.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <chrono>
#include <random>
#include <thread>

#include "tests/serve/raw_connection.h"
#include "tests/serve/serve_process.h"

namespace {

using zemra::test::Child;
using zemra::test::Environment;
using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

// Drives a real server process from outside and checks its HTTP answers together with what is left
// in the upload and spool folders. The fixture builds a private folder tree and registers the
// upload library before each test; the test then calls Start with its options, and curl or raw
// connections talk to the port the server reported. Changes to m_env must come before Start, which
// hands it to the new process. TearDown stops a server that is still held and expects exit status
// 0. File contents are random bytes from fixed seeds, so a failing run can be repeated with the
// same data.
std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Waits at most 30 seconds for a spool file in `folder` holding at least `bytes` bytes.
bool SpoolFileGrowsTo(const std::string& folder, size_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    // The folder is listed afresh on each round because the name of the spool file is not known to
    // the test. Any file that is large enough will do, so a caller needs a spool folder without
    // leftovers.
    for (const std::string& name : FolderEntries(folder))
      if (ReadFile(folder + "/" + name).size() >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Waits at most 30 seconds for the server's log to show `count` answered requests of `line`.
bool LogShows(const ServeProcess& server, const std::string& line, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string log = server.Log();
    int seen = 0;
    // The whole log is counted again on each round, so `count` covers everything since the server
    // started, not just what came after the call. More hits than asked for also pass.
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++seen;
    if (seen >= count) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Without a line end, find gives npos and substr returns the whole text. An empty answer therefore
// yields an empty string, which fails the comparison in the test instead of throwing.
std::string StatusLine(const std::string& response) { return response.substr(0, response.find("\r\n")); }

class Serve : public ::testing::Test {
 protected:
  void SetUp() override {
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ZEMRA_SPOOL_DIR", Spool()}};
    ASSERT_EQ(mkdir(Spool().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Uploads().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Scratch().c_str(), 0700), 0);
    // Registration runs as a process of its own and reaches the server only through the registry
    // file named in m_env, so both must be given the same environment.
    ProcessResult r = RunProcess({ZEMRA_TEST_HOST, "register", ZEMRA_TEST_UPLOAD_LIB}, m_env);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  void Start(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--upload-dir", Uploads()});
    m_server = std::make_unique<ServeProcess>(args, m_env, m_dir.Path());
    ASSERT_GT(m_server->Port(), 0) << m_server->Log();
  }

  void TearDown() override {
    // The pointer is empty when a test was skipped before Start or has stopped the server itself
    // and reset it.
    if (m_server) {
      EXPECT_EQ(m_server->Stop(SIGTERM), 0) << m_server->Log();
    }
  }

  // Runs curl against the upload page; returns the HTTP status and leaves the page in `page`.
  int Curl(const std::vector<std::string>& args, std::string* page = nullptr, const std::string& path = "/upload") {
    // The counter gives each call its own page file, so a request that fails cannot be judged by
    // the page of an earlier one.
    static int n = 0;
    const std::string pageFile = Scratch() + "/page" + std::to_string(n++) + ".html";
    // The page goes to the file and only the status code to stdout, so r.out can be read as a
    // number. curl's own limit of 60 seconds lies below the 90 given to RunProcess.
    std::vector<std::string> argv = {ZEMRA_TEST_CURL, "-s", "--max-time", "60", "-o", pageFile, "-w", "%{http_code}"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(m_server->Url(path));
    ProcessResult r = RunProcess(argv, {}, 90);
    if (page != nullptr) *page = ReadFile(pageFile);
    // A curl failure comes back as its negated exit status, for example -56 for exit status 56, so
    // it can't be mistaken for an HTTP status. Callers may test for a value above 0 to learn
    // whether an answer arrived.
    return r.status == 0 ? std::atoi(r.out.c_str()) : -r.status;
  }

  std::string Spool() const { return m_dir.File("spool"); }
  std::string Uploads() const { return m_dir.File("uploads"); }
  std::string Scratch() const { return m_dir.File("scratch"); }

  TempDir m_dir;
  Environment m_env;
  std::unique_ptr<ServeProcess> m_server;
};

}  // namespace

TEST_F(Serve, FormOffersTwoTextFieldsAndThreeFilesAsMultipartUtf8) {
  Start();
  std::string page;
  ASSERT_EQ(Curl({}, &page), 200);
  EXPECT_TRUE(Contains(page, "enctype=\"multipart/form-data\"")) << page;
  EXPECT_TRUE(Contains(page, "accept-charset=\"UTF-8\""));
  EXPECT_TRUE(Contains(page, "<meta charset=\"utf-8\">"));
  for (const char* input : {"type=\"text\" name=\"title\"", "type=\"text\" name=\"notes\"", "type=\"file\" name=\"file1\"",
                            "type=\"file\" name=\"file2\"", "type=\"file\" name=\"file3\""})
    EXPECT_TRUE(Contains(page, input)) << input;
}

TEST_F(Serve, CurlUploadIsSavedByteForByteAndShownEscaped) {
  Start();
  // A binary file holding every byte value and the start of a delimiter line, a file that opens
  // with blank lines, and an empty one.
  std::string binary = RandomBytes(300000, 7);
  for (int b = 0; b < 256; ++b) binary.push_back(static_cast<char>(b));
  // A line end and two dashes open every multipart delimiter. A parser that cut the file at this
  // prefix, without comparing the rest of the boundary, would lose the tail.
  binary += "\r\n--\r\n\r\n--x";
  const std::string crlf = "\r\n\r\nafter two blank lines\r\n";
  WriteFile(Scratch() + "/données.bin", binary);
  WriteFile(Scratch() + "/crlf.txt", crlf);
  WriteFile(Scratch() + "/empty.txt", "");

  std::string page;
  // The text fields use --form-string because -F gives a leading < a meaning of its own: it would
  // take the notes value as the name of a file to read.
  ASSERT_EQ(Curl({"--form-string", "title=Grüße aus Köln – 日本語", "--form-string",
                  "notes=<script>alert('x')</script> & \"more\"", "-F", "file1=@" + Scratch() + "/données.bin", "-F",
                  "file2=@" + Scratch() + "/crlf.txt;type=text/plain", "-F", "file3=@" + Scratch() + "/empty.txt"},
                 &page),
            200)
      << page;

  EXPECT_EQ(ReadFile(Uploads() + "/données.bin"), binary);
  EXPECT_EQ(ReadFile(Uploads() + "/crlf.txt"), crlf);
  // The comparison is exact, so it also fails on a stray temporary file. The expected names stand
  // in the sorted order FolderEntries returns.
  EXPECT_EQ(FolderEntries(Uploads()), (std::vector<std::string>{"crlf.txt", "données.bin", "empty.txt"}));
  EXPECT_TRUE(ReadFile(Uploads() + "/empty.txt").empty());
  EXPECT_TRUE(FolderEntries(Spool()).empty());

  EXPECT_TRUE(Contains(page, "The form held 5 items.")) << page;
  EXPECT_TRUE(Contains(page, "Grüße aus Köln – 日本語"));
  EXPECT_TRUE(Contains(page, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot;"));
  EXPECT_FALSE(Contains(page, "<script>"));
  // The row must show the full size: 300000 random bytes, 256 single values and the 11 bytes of
  // the tail make 300267. The type is the one curl sends for a file when none is given and the
  // name tells it nothing.
  EXPECT_TRUE(Contains(page, "<td>file1</td><td>données.bin</td><td>application/octet-stream</td><td class=\"size\">" +
                                 std::to_string(binary.size()) + " bytes</td>"))
      << page;
  EXPECT_TRUE(Contains(page, "<td>file2</td><td>crlf.txt</td><td>text/plain</td><td class=\"size\">" +
                                 std::to_string(crlf.size()) + " bytes</td>"));
  EXPECT_TRUE(Contains(page, "<td>file3</td><td>empty.txt</td>"));
  EXPECT_TRUE(Contains(page, "saved as données.bin"));
  EXPECT_TRUE(Contains(page, "Files are saved in <code>" + Uploads() + "</code>."));

  // The same names again: nothing is overwritten, and the page says so as a failure.
  ASSERT_EQ(Curl({"-F", "file2=@" + Scratch() + "/empty.txt;filename=crlf.txt"}, &page), 409);
  EXPECT_TRUE(Contains(page, "<h1>Upload not saved</h1>")) << page;
  EXPECT_TRUE(Contains(page, "<tr class=\"failed\"><td>file2</td>")) << page;
  EXPECT_TRUE(Contains(page, "not saved: crlf.txt exists already")) << page;
  // The second upload carried an empty file under this name, so an overwrite would show here as
  // lost content.
  EXPECT_EQ(ReadFile(Uploads() + "/crlf.txt"), crlf);
}

TEST_F(Serve, PageReadsTheBodyWhileItArrives) {
  Start();
  const std::string content = RandomBytes(3 << 20, 9);
  const std::string head = "--XyZ\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"slow.bin\"\r\n"
                           "Content-Type: application/octet-stream\r\n\r\n";
  const std::string body = head + content + "\r\n--XyZ--\r\n";
  RawConnection connection(m_server->Port());
  ASSERT_TRUE(connection.Connected());
  // The length announced is that of the whole body, but only the first 1048576 bytes follow. The
  // server must therefore treat the request as unfinished until the second Send.
  ASSERT_TRUE(connection.Send("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 1 << 20)));
  // A third of the body is out: the page already spools it, so nothing waited for the whole body.
  EXPECT_TRUE(SpoolFileGrowsTo(Spool(), 500000));
  ASSERT_TRUE(connection.Send(body.substr(1 << 20)));
  const std::string response = connection.ReceiveAll();
  EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response.substr(0, 200);
  EXPECT_TRUE(Contains(response, "saved as slow.bin"));
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of binary data, as
  // EXPECT_EQ would.
  EXPECT_TRUE(ReadFile(Uploads() + "/slow.bin") == content);
  EXPECT_TRUE(FolderEntries(Spool()).empty());
}

TEST_F(Serve, FiftyUploadsAtOnceAreEachSavedIntact) {
  Start();
  constexpr int kUploads = 50;
  std::vector<std::string> contents;
  std::vector<Child> clients;
  for (int i = 0; i < kUploads; ++i) {
    const std::string name = "part" + std::to_string(i) + ".bin";
    // Sizes run from 1000 bytes for the first client to 1000 + 49 * 40000 = 1961000 for the last,
    // and each has its own seed. Uploads that got mixed up would therefore differ in length as
    // well as in content.
    contents.push_back(RandomBytes(1000 + static_cast<size_t>(i) * 40000, 100 + i));
    WriteFile(Scratch() + "/" + name, contents.back());
    const std::string stem = Scratch() + "/client" + std::to_string(i);
    clients.emplace_back(std::vector<std::string>{ZEMRA_TEST_CURL, "-s", "--max-time", "120", "-o", stem + ".html", "-w",
                                                  "%{http_code}", "--form-string", "title=upload " + std::to_string(i),
                                                  "-F", "file1=@" + Scratch() + "/" + name, m_server->Url("/upload")},
                         Environment{}, stem + ".out", stem + ".err");
  }
  // Waiting starts only after all fifty clients have been created. A Wait in the loop above would
  // run the uploads one after another.
  for (int i = 0; i < kUploads; ++i) {
    const std::string stem = Scratch() + "/client" + std::to_string(i);
    EXPECT_EQ(clients[static_cast<size_t>(i)].Wait(150), 0) << i;
    EXPECT_EQ(ReadFile(stem + ".out"), "200") << i;
    // The title ties each page to its own client, and the closing tag keeps "upload 1" from
    // matching "upload 12".
    EXPECT_TRUE(Contains(ReadFile(stem + ".html"), "upload " + std::to_string(i) + "</td>")) << i;
  }
  for (int i = 0; i < kUploads; ++i)
    EXPECT_TRUE(ReadFile(Uploads() + "/part" + std::to_string(i) + ".bin") == contents[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(FolderEntries(Uploads()).size(), static_cast<size_t>(kUploads));
  EXPECT_TRUE(FolderEntries(Spool()).empty());
}

TEST_F(Serve, RefusedBodiesNeverReachTheSpoolFolder) {
  Start({"--max-body", "100000"});
  WriteFile(Scratch() + "/big.bin", RandomBytes(2 << 20, 1));
  WriteFile(Scratch() + "/mid.bin", RandomBytes(150000, 2));
  WriteFile(Scratch() + "/small.bin", RandomBytes(1000, 3));
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Each row pairs extra curl arguments with the status they must get. An empty "Expect:" makes
  // curl leave that header out. The last two rows send the 1000-byte file, so their refusal can't
  // come from the size: a chunked body announces no length (411), and the other claims a content
  // encoding (415).
  const Case cases[] = {
      // Announced with Expect: 100-continue (curl does so for large bodies): refused unsent.
      {{"-H", "Expect: 100-continue", "-F", "file1=@" + Scratch() + "/big.bin"}, 413},
      // Sent straight away: refused before the page runs.
      {{"-H", "Expect:", "-F", "file1=@" + Scratch() + "/mid.bin"}, 413},
      {{"-H", "Transfer-Encoding: chunked", "-F", "file1=@" + Scratch() + "/small.bin"}, 411},
      {{"-H", "Content-Encoding: gzip", "-F", "file1=@" + Scratch() + "/small.bin"}, 415},
  };
  for (const Case& c : cases) {
    std::string page;
    EXPECT_EQ(Curl(c.args, &page), c.status) << c.args[1];
    EXPECT_TRUE(Contains(page, "Request refused")) << page;
  }
  EXPECT_TRUE(FolderEntries(Spool()).empty());
  EXPECT_TRUE(FolderEntries(Uploads()).empty());
  // A body just under the limit still goes through.
  EXPECT_EQ(Curl({"-F", "file1=@" + Scratch() + "/small.bin"}), 200);
  EXPECT_EQ(FolderEntries(Uploads()), std::vector<std::string>{"small.bin"});
}

TEST_F(Serve, SpoolFailureIsReportedAndTheBodyLeftUnread) {
  // The server is expected to start even though this folder is missing; the failure shows only
  // once a body has to be spooled.
  m_env["ZEMRA_SPOOL_DIR"] = m_dir.File("no-such-folder");
  Start();
  WriteFile(Scratch() + "/big.bin", RandomBytes(3 << 20, 4));
  std::string page;
  // Whether the client sees the page or a reset depends on how much it had sent when the server
  // closed; what matters is that the server answers, saves nothing and keeps serving.
  const int status = Curl({"-F", "file1=@" + Scratch() + "/big.bin"}, &page);
  // Curl returns a negative value when the connection was reset, and then there is no page to
  // check.
  if (status > 0) {
    EXPECT_EQ(status, 500);
    EXPECT_TRUE(Contains(page, "could not be read completely")) << page;
  }
  EXPECT_TRUE(FolderEntries(Uploads()).empty());
  // A plain GET has no body to spool, so it must succeed even with the spool folder still missing.
  EXPECT_EQ(Curl({}), 200);
}

TEST_F(Serve, StopsCleanlyOnSigint) {
  Start();
  EXPECT_EQ(Curl({}), 200);
  // Stop gives -1 for a server that had to be killed, so 0 means the process ended by itself after
  // the signal.
  EXPECT_EQ(m_server->Stop(SIGINT), 0) << m_server->Log();
  EXPECT_TRUE(Contains(m_server->Log(), "zemra serve: stopped"));
  // Dropping the object here keeps TearDown from stopping the same server a second time.
  m_server.reset();
}

TEST_F(Serve, RefusesBadArgumentsAndABusyPort) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errPart;
  };
  // The server has to run before the table is built, because the last row needs a port that is
  // already taken.
  Start();
  const Case cases[] = {
      {{"--listen", "8080"}, 2, "--listen takes HOST:PORT"},
      {{"--listen", "127.0.0.1:99999"}, 2, "--listen takes HOST:PORT"},
      {{"--upload-dir", m_dir.File("missing")}, 2, "is not a folder"},
      {{"--max-body", "3G"}, 2, "--max-body takes a size"},
      {{"--max-body", "12X"}, 2, "--max-body takes a size"},
      {{"--header-timeout", "0"}, 2, "--header-timeout takes seconds from 1 to 3600, not 0"},
      {{"--max-parts", "1K"}, 2, "--max-parts takes a number from 1 to 10000000, not 1K"},
      {{"--frobnicate"}, 2, "unknown or incomplete option --frobnicate"},
      {{"--listen", "127.0.0.1:" + std::to_string(m_server->Port())}, 1, "cannot listen on 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    // The row's arguments follow a valid --upload-dir, so in the row with the missing folder the
    // later value is the one that must be checked. Bad arguments end with status 2, a port that
    // can't be opened with status 1.
    std::vector<std::string> argv = {ZEMRA_TEST_HOST, "serve", "--upload-dir", Uploads()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProcessResult r = RunProcess(argv, m_env, 20);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    EXPECT_TRUE(Contains(r.err, c.errPart)) << r.err;
  }
  // The limit is changed in a copy, so m_env stays as the running server got it. The value 0 is
  // just below the lowest number accepted.
  Environment badLimit = m_env;
  badLimit["ZEMRA_SERVE_WORKERS"] = "0";
  ProcessResult r = RunProcess({ZEMRA_TEST_HOST, "serve", "--upload-dir", Uploads()}, badLimit, 20);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Contains(r.err, "ZEMRA_SERVE_WORKERS takes a number from 1 to 4096, not 0")) << r.err;
}

TEST_F(Serve, TricklingClientsHoldNoWorkerAndAreClosed) {
  // Sixteen clients at one byte a second against twelve workers: eight still sending their headers,
  // eight their bodies. Others are served meanwhile, and each trickler is answered 408 and closed.
  Start({"--workers", "12", "--header-timeout", "10", "--body-timeout", "10", "--body-min-rate", "1000"});
  // The text ends after the last header line without the blank line that closes the headers.
  // Header tricklers get only a prefix of it; body tricklers add the blank line themselves and
  // then the first delimiter.
  const std::string head = "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: 100000\r\n";
  std::vector<std::unique_ptr<RawConnection>> headerTricklers, bodyTricklers;
  for (int i = 0; i < 8; ++i) {
    headerTricklers.push_back(std::make_unique<RawConnection>(m_server->Port()));
    // The first 20 bytes end inside the request line, at "HTTP/1.", so the thread below goes on
    // from index 20.
    ASSERT_TRUE(headerTricklers.back()->Send(head.substr(0, 20)));
    bodyTricklers.push_back(std::make_unique<RawConnection>(m_server->Port()));
    ASSERT_TRUE(bodyTricklers.back()->Send(head + "\r\n--XyZ\r\n"));
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (size_t at = 20; !stop; ++at) {
      // The index is clamped to the last byte so it can't run past the text. At one byte a second
      // the 10-second header timeout comes long before that, since the text is over 100 bytes
      // long. Results of Send are ignored because the server is expected to close these
      // connections while the thread still writes.
      for (auto& c : headerTricklers) c->Send(head.substr(std::min(at, head.size() - 1), 1));
      for (auto& c : bodyTricklers) c->Send("x");
      // The pause of one second is split into ten steps so that the thread notices `stop` within
      // about 100 ms.
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Each body trickler's page runs (it has made its spool file), so it holds a worker.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (FolderEntries(Spool()).size() < bodyTricklers.size() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(FolderEntries(Spool()).size(), bodyTricklers.size());
  // Eight body tricklers occupy eight of the twelve workers and leave four. If the eight header
  // tricklers held workers too, sixteen would be needed and this request would have to wait.
  EXPECT_EQ(Curl({}), 200);
  WriteFile(Scratch() + "/small.bin", RandomBytes(5000, 5));
  std::string page;
  EXPECT_EQ(Curl({"-F", "file1=@" + Scratch() + "/small.bin"}, &page), 200);
  EXPECT_TRUE(Contains(page, "saved as small.bin"));
  // No trickler may have been answered or closed yet. This shows that the requests above were
  // served beside them, not after their timeouts had freed the workers.
  for (auto* group : {&headerTricklers, &bodyTricklers})
    for (auto& c : *group) EXPECT_TRUE(c->Unanswered());

  // The thread keeps sending during these reads, so the 408 has to come although bytes still
  // arrive. For that reason `stop` is set only afterwards.
  for (auto& c : headerTricklers) EXPECT_EQ(StatusLine(c->ReceiveAll()), "HTTP/1.1 408 Request Timeout");
  for (auto& c : bodyTricklers) EXPECT_EQ(StatusLine(c->ReceiveAll()), "HTTP/1.1 408 Request Timeout");
  stop = true;
  trickle.join();
  EXPECT_TRUE(LogShows(*m_server, "\"POST /upload HTTP/1.1\" 408 ", 8)) << m_server->Log();
  EXPECT_TRUE(FolderEntries(Spool()).empty());
  EXPECT_EQ(FolderEntries(Uploads()), std::vector<std::string>{"small.bin"});
}

TEST_F(Serve, RefusesHeadersBeyondTheirSizeAndCount) {
  m_env["ZEMRA_SERVE_MAX_HEADERS"] = "20";  // the variable, and the option over another variable
  m_env["ZEMRA_SERVE_MAX_HEADER_BYTES"] = "1M";
  // The option must win over the variable: with the 1M limit in force, the row with a 5000-byte
  // value would be accepted instead of refused.
  Start({"--max-header-bytes", "4096"});
  auto request = [](int headers, size_t valueBytes) {
    std::string r = "GET /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    // Counting starts at 1 because Host is already the first header. request(20, 10) thus holds
    // Host and X-H1 to X-H19, 393 bytes in all; one header more makes 412 bytes, far below 4096,
    // so that row can be refused only for its count.
    for (int i = 1; i < headers; ++i) r += "X-H" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
    return r + "\r\n";
  };
  const struct {
    std::string request;
    std::string status;
  } cases[] = {
      {request(20, 10), "HTTP/1.1 200 OK"},
      {request(21, 10), "HTTP/1.1 431 Request Header Fields Too Large"},
      {request(3000, 1), "HTTP/1.1 431 Request Header Fields Too Large"},
      {request(2, 5000), "HTTP/1.1 431 Request Header Fields Too Large"},
      {request(2, 1 << 20), "HTTP/1.1 431 Request Header Fields Too Large"},
  };
  for (const auto& c : cases) {
    RawConnection connection(m_server->Port());
    ASSERT_TRUE(connection.Connected());
    connection.Send(c.request);  // the server may close before a huge request is all sent
    EXPECT_EQ(StatusLine(connection.ReceiveAll()), c.status) << c.request.size();
  }
  EXPECT_EQ(Curl({}), 200);
}

TEST_F(Serve, AbortedUploadsLeaveNoSpoolFile) {
  Start();
  const std::string head = "POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                           "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: 1000000\r\n\r\n";
  const std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"a.bin\"\r\n\r\n" +
                           RandomBytes(300000, 11);
  // The first client leaves after its headers alone, the second in the middle of a file part. Both
  // have announced 1000000 bytes.
  for (const std::string& sent : {head, head + body}) {
    RawConnection connection(m_server->Port());
    ASSERT_TRUE(connection.Send(sent));
    // The second client must not leave before its spool file holds data, or the test would not
    // show that a partly written file is removed.
    if (sent.size() > head.size()) {
      EXPECT_TRUE(SpoolFileGrowsTo(Spool(), 100000));
    }
  }  // each client goes away before its body is complete
  // The server notices a lost client in its own time. Waiting for both log lines first keeps the
  // folder checks below from running while a request is still being handled.
  EXPECT_TRUE(LogShows(*m_server, "\"POST /upload HTTP/1.1\" 500 ", 2)) << m_server->Log();
  EXPECT_TRUE(FolderEntries(Spool()).empty());
  EXPECT_TRUE(FolderEntries(Uploads()).empty());
}

// A tmpfs of `size` mounted on `folder` while it lives; Mounted() is false without the right to mount.
class SmallDisk {
 public:
  SmallDisk(const std::string& folder, const std::string& size) : m_folder(folder) {
    m_mounted = geteuid() == 0 && mount("zemra-test", folder.c_str(), "tmpfs", 0, ("size=" + size + ",mode=0700").c_str()) == 0;
    if (!m_mounted) m_error = strerror(errno);
  }
  ~SmallDisk() {
    // The object lives in the test body and goes away before TearDown stops the server. MNT_DETACH
    // takes the mount off the folder at once even if the server still has something open in it; a
    // plain unmount would fail as busy.
    if (m_mounted) umount2(m_folder.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return m_mounted; }
  const std::string& Error() const { return m_error; }

 private:
  std::string m_folder;
  bool m_mounted = false;
  std::string m_error;
};

TEST_F(Serve, ABodyThatCannotFitTheSpoolFolderGets507) {
  // The folder holds 524288 bytes: too few for the upload of 800000, enough for the one of 100000.
  SmallDisk spool(Spool(), "512k");
  // Skipping leaves the test before Start, so TearDown finds no server to stop.
  if (!spool.Mounted()) GTEST_SKIP() << "a small tmpfs for the spool folder needs root (mount: " << spool.Error() << ")";
  Start();
  // Larger than the folder, small enough that the server reads and drops it rather than resetting
  // a client that sends it without waiting.
  WriteFile(Scratch() + "/big.bin", RandomBytes(800000, 12));
  WriteFile(Scratch() + "/small.bin", RandomBytes(100000, 13));
  // The first client asks before it sends its body, the second sends straight away; both must get
  // the same answer.
  for (const char* expect : {"Expect: 100-continue", "Expect:"}) {
    std::string page;
    EXPECT_EQ(Curl({"-H", expect, "-F", "file1=@" + Scratch() + "/big.bin"}, &page), 507) << expect;
    EXPECT_TRUE(Contains(page, "no room for a request body")) << page;
  }
  EXPECT_TRUE(FolderEntries(Spool()).empty());
  EXPECT_TRUE(FolderEntries(Uploads()).empty());
  // An upload that fits must pass after two refusals, which shows that the refused bodies left no
  // room taken.
  EXPECT_EQ(Curl({"-F", "file1=@" + Scratch() + "/small.bin"}), 200);
  EXPECT_EQ(FolderEntries(Uploads()), std::vector<std::string>{"small.bin"});
}

TEST_F(Serve, AFileThatDoesNotFitTheUploadFolderIsNotLeftHalfSaved) {
  // Only the upload folder is small here. The body of 2 MiB can be spooled whole and fails when it
  // is saved into 1 MiB, hence 500 and not the 507 of a full spool folder.
  SmallDisk uploads(Uploads(), "1m");
  if (!uploads.Mounted()) GTEST_SKIP() << "a small tmpfs for the upload folder needs root (mount: " << uploads.Error() << ")";
  Start();
  WriteFile(Scratch() + "/big.bin", RandomBytes(2 << 20, 14));
  std::string page;
  EXPECT_EQ(Curl({"-F", "file1=@" + Scratch() + "/big.bin"}, &page), 500);
  EXPECT_TRUE(Contains(page, "<h1>Upload not saved</h1>")) << page;
  EXPECT_TRUE(Contains(page, "<tr class=\"failed\"><td>file1</td>")) << page;
  EXPECT_TRUE(Contains(page, "not saved: big.bin cannot be written in the upload folder (saving file1 to " + Uploads() +
                             ": No space left on device)"))
      << page;
  // The part of the file written before the disk was full must be gone again.
  EXPECT_TRUE(FolderEntries(Uploads()).empty());
  EXPECT_TRUE(FolderEntries(Spool()).empty());
}

TEST_F(Serve, ABodyOfTooManyPartsIsCutOffWith413) {
  Start({"--max-parts", "10"});
  WriteFile(Scratch() + "/a.bin", "AAA");
  std::vector<std::string> args = {"-F", "file1=@" + Scratch() + "/a.bin"};
  // Together with the file this makes 2001 parts against a limit of 10.
  for (int i = 0; i < 2000; ++i) args.insert(args.end(), {"--form-string", "extra" + std::to_string(i) + "="});
  std::string page;
  EXPECT_EQ(Curl(args, &page), 413);
  EXPECT_TRUE(Contains(page, "more parts than this server accepts")) << page;
  EXPECT_TRUE(FolderEntries(Spool()).empty());
  EXPECT_TRUE(FolderEntries(Uploads()).empty());
  args.resize(2 + 2 * 9);  // ten parts in all
  // Exactly ten parts pass, so the limit itself is still allowed. Cutting the list at its end
  // keeps the file, which comes first.
  EXPECT_EQ(Curl(args), 200);
  EXPECT_EQ(FolderEntries(Uploads()), std::vector<std::string>{"a.bin"});
}

TEST_F(Serve, ThePartLimitHoldsForEveryWayOfWritingTheBoundary) {
  Start({"--max-parts", "10"});
  std::string body;
  // Twenty small fields, twice the limit. The body is written by hand so that the same bytes can
  // be sent under each spelling of the header.
  for (int i = 0; i < 20; ++i) body += "--XYZ\r\nContent-Disposition: form-data; name=\"f" + std::to_string(i) + "\"\r\n\r\nv\r\n";
  body += "--XYZ--\r\n";
  WriteFile(Scratch() + "/parts.bin", body);
  // The spellings cover spaces around the equals sign, an upper-case name with a quoted value, and
  // a quoted parameter that itself contains "; boundary=Q". A count that looked for Q would find
  // no delimiter in this body and let all twenty parts through.
  for (const char* type : {"multipart/form-data; boundary=XYZ", "multipart/form-data; boundary = XYZ",
                           "multipart/form-data; BOUNDARY=\"XYZ\"",
                           "multipart/form-data; note=\"a; boundary=Q\"; boundary=XYZ"}) {
    std::string page;
    // --data-binary sends the file unchanged, while --data would strip the line ends that the
    // multipart format depends on.
    EXPECT_EQ(Curl({"-H", std::string("Content-Type: ") + type, "--data-binary", "@" + Scratch() + "/parts.bin"}, &page),
              413)
        << type;
    EXPECT_TRUE(Contains(page, "more parts than this server accepts")) << page;
  }
  EXPECT_TRUE(FolderEntries(Spool()).empty());
}

TEST_F(Serve, TheChartPageTakesItsBodyUnderTheSameLimits) {
  Start({"--max-fields", "3"});
  std::string page;
  // Four fields exceed the limit of 3. The second request has two, so it gets through to the page,
  // which reports the bad project number in an ordinary answer with status 200.
  EXPECT_EQ(Curl({"--data", "dsn=x&uid=y&pwd=z&project=1"}, &page, "/chart"), 413);
  EXPECT_TRUE(Contains(page, "more fields than this server accepts")) << page;
  EXPECT_EQ(Curl({"--data", "dsn=x&project=abc"}, &page, "/chart"), 200);
  EXPECT_TRUE(Contains(page, "The project number must be a number.")) << page;
}

TEST_F(Serve, APartHeaderPastItsLimitIsRefusedWith413) {
  Start({"--max-part-header", "1K"});
  WriteFile(Scratch() + "/a.bin", "AAA");
  std::string page;
  // The file part comes first and is complete, yet nothing may be saved once a later part is
  // refused. A name of 1100 characters is beyond 1K by itself; one of 900 stays within it together
  // with the roughly 40 characters around it.
  EXPECT_EQ(Curl({"-F", "file1=@" + Scratch() + "/a.bin", "--form-string", std::string(1100, 'n') + "=v"}, &page), 413);
  EXPECT_TRUE(Contains(page, "longer header than this server accepts")) << page;
  EXPECT_TRUE(FolderEntries(Uploads()).empty());
  EXPECT_EQ(Curl({"-F", "file1=@" + Scratch() + "/a.bin", "--form-string", std::string(900, 'n') + "=v"}), 200);
  EXPECT_EQ(FolderEntries(Uploads()), std::vector<std::string>{"a.bin"});
}

TEST_F(Serve, ControlCharactersOfAFileNameAreSavedAsPercentEscapes) {
  Start();
  // The name holds a raw line feed (0x0A) and an escape character (0x1B), expected back as %0A and
  // %1B. The \x1b escape ends at the dot because a dot is no hex digit; a name going on with a
  // digit or a letter from a to f would need a split literal.
  const std::string body = "--XYZ\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"a\nb\x1b.txt\"\r\n"
                           "Content-Type: text/plain\r\n\r\nfile text\r\n--XYZ--\r\n";
  WriteFile(Scratch() + "/named.bin", body);
  std::string page;
  ASSERT_EQ(Curl({"-H", "Content-Type: multipart/form-data; boundary=XYZ", "--data-binary", "@" + Scratch() + "/named.bin"},
                 &page),
            200);
  EXPECT_TRUE(Contains(page, "saved as a%0Ab%1B.txt")) << page;
  EXPECT_EQ(FolderEntries(Uploads()), std::vector<std::string>{"a%0Ab%1B.txt"});
  // The line end before the closing delimiter belongs to the delimiter, so it must not appear in
  // the file.
  EXPECT_EQ(ReadFile(Uploads() + "/a%0Ab%1B.txt"), "file text");
}

TEST_F(Serve, UploadsThatTogetherOverflowTheSpoolFolderGet507) {
  // The folder has 2097152 bytes. Two bodies of 700000 fit side by side; three need at least
  // 2100000 and do not.
  SmallDisk spool(Spool(), "2m");
  if (!spool.Mounted()) GTEST_SKIP() << "a small tmpfs for the spool folder needs root (mount: " << spool.Error() << ")";
  Start();
  // Each body fits the folder alone; eight at once do not (each sent slowly enough that they overlap).
  constexpr int kClients = 8;
  std::vector<Child> clients;
  for (int i = 0; i < kClients; ++i) {
    const std::string stem = Scratch() + "/over" + std::to_string(i);
    WriteFile(stem + ".bin", RandomBytes(700000, 300 + static_cast<unsigned>(i)));
    clients.emplace_back(std::vector<std::string>{ZEMRA_TEST_CURL, "-s", "--max-time", "120", "-o", stem + ".html", "-w",
                                                  "%{http_code}", "--limit-rate", "1M", "-H", i % 2 ? "Expect: 100-continue" : "Expect:",
                                                  "-F", "file1=@" + stem + ".bin", m_server->Url("/upload")},
                         Environment{}, stem + ".out", stem + ".err");
  }
  int saved = 0, refused = 0;
  for (int i = 0; i < kClients; ++i) {
    // curl exits with 0 for a 507 too, since it isn't told to fail on HTTP errors. Any other exit
    // status means the client got no proper answer.
    ASSERT_EQ(clients[static_cast<size_t>(i)].Wait(150), 0) << i << ": the client saw no answer";
    const std::string status = ReadFile(Scratch() + "/over" + std::to_string(i) + ".out");
    EXPECT_TRUE(status == "200" || status == "507") << i << ": " << status;
    saved += status == "200";
    refused += status == "507";
  }
  // How many clients are refused depends on timing, so the test asks for at least one. The count
  // of saved files must then match the count of clients told 200.
  EXPECT_GT(refused, 0);
  EXPECT_EQ(static_cast<int>(FolderEntries(Uploads()).size()), saved);
  EXPECT_TRUE(FolderEntries(Spool()).empty());
}

TEST_F(Serve, ShowsALongValueCutToTheShownLength) {
  Start({"--shown-value", "50"});
  std::string page;
  // The limit counts characters, not bytes: 49 x and the é are 50 characters but 51 bytes in
  // UTF-8. A cut by bytes would split the é.
  ASSERT_EQ(Curl({"--form-string", "title=" + std::string(49, 'x') + "é" + std::string(100000, 'y')}, &page), 200);
  EXPECT_TRUE(Contains(page, "<td class=\"value\">" + std::string(49, 'x') + "é<span class=\"note\">… (cut)</span>"))
      << page.substr(0, 2000);
  // "xy" would appear if the é had been dropped, "éy" if a character beyond the limit were shown.
  EXPECT_FALSE(Contains(page, "xy"));
  EXPECT_FALSE(Contains(page, "éy"));
  // Fifty characters are shown whole.
  ASSERT_EQ(Curl({"--form-string", "title=" + std::string(48, 'x') + "éz"}, &page), 200);
  // 48 x, the é and the z make exactly 50 characters, so the cell must end without the note
  // although the value is 51 bytes long.
  EXPECT_TRUE(Contains(page, "<td class=\"value\">" + std::string(48, 'x') + "éz</td>")) << page.substr(0, 2000);
}

TEST_F(Serve, OfUploadsRacingForOneFileNameExactlyOneIsSaved) {
  Start();
  constexpr int kClients = 12;
  std::vector<std::string> contents;
  std::vector<Child> clients;
  for (int i = 0; i < kClients; ++i) {
    // Each racer has its own seed, so the saved content tells which upload it came from.
    contents.push_back(RandomBytes(400000, 200 + i));
    const std::string stem = Scratch() + "/racer" + std::to_string(i);
    WriteFile(stem + ".bin", contents.back());
    clients.emplace_back(std::vector<std::string>{ZEMRA_TEST_CURL, "-s", "--max-time", "120", "-o", stem + ".html",
                                                  "-F", "file1=@" + stem + ".bin;filename=same.bin", m_server->Url("/upload")},
                         Environment{}, stem + ".out", stem + ".err");
  }
  int winner = -1;
  for (int i = 0; i < kClients; ++i) {
    ASSERT_EQ(clients[static_cast<size_t>(i)].Wait(150), 0) << i;
    const std::string page = ReadFile(Scratch() + "/racer" + std::to_string(i) + ".html");
    // The refusal text reads "not saved: same.bin", which doesn't contain "saved as", so the two
    // outcomes can't be confused.
    if (Contains(page, "saved as same.bin")) {
      // -1 stands for no winner so far; a second client told of success fails here.
      EXPECT_EQ(winner, -1) << "told twice: " << winner << " and " << i;
      winner = i;
    } else {
      EXPECT_TRUE(Contains(page, "not saved: same.bin exists already")) << page;
    }
  }
  ASSERT_GE(winner, 0);
  // The file must equal the winner's upload in full, so a mix of two uploads or the bytes of a
  // refused client would be found.
  EXPECT_TRUE(ReadFile(Uploads() + "/same.bin") == contents[static_cast<size_t>(winner)]);
  EXPECT_EQ(FolderEntries(Uploads()), std::vector<std::string>{"same.bin"});
}
