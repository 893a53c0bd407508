// `zemra serve` through real HTTP clients: curl uploads saved byte for byte with the items shown
// escaped, fifty uploads at once, refused bodies that never reach the spool folder, a spool failure
// reported as one, and a clean stop on SIGINT and SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/serve/serve_process.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// A plain TCP connection to the server, for sending a request in pieces.
class RawConnection {
 public:
  explicit RawConnection(int port) : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawConnection() { close(m_fd); }
  bool Send(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      ssize_t n = send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<size_t>(n);
    }
    return true;
  }
  // Reads until the server closes (at most 60 seconds).
  std::string ReceiveAll() {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{m_fd, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = recv(m_fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  bool Connected() const { return m_connected; }

 private:
  int m_fd;
  bool m_connected = false;
};

// Waits at most 30 seconds for a spool file in `folder` holding at least `bytes` bytes.
bool SpoolFileGrowsTo(const std::string& folder, size_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : FolderEntries(folder))
      if (ReadFile(folder + "/" + name).size() >= bytes) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class Serve : public ::testing::Test {
 protected:
  void SetUp() override {
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ZEMRA_SPOOL_DIR", Spool()}};
    ASSERT_EQ(mkdir(Spool().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Uploads().c_str(), 0700), 0);
    ASSERT_EQ(mkdir(Scratch().c_str(), 0700), 0);
    RunResult r = ::Run({ZEMRA_TEST_HOST, "register", ZEMRA_TEST_UPLOAD_LIB}, m_env, Scratch());
    ASSERT_EQ(r.status, 0) << r.err;
  }

  void Start(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--upload-dir", Uploads()});
    m_server = std::make_unique<ServeProcess>(args, m_env, m_dir.Path());
    ASSERT_GT(m_server->Port(), 0) << m_server->Log();
  }

  void TearDown() override {
    if (m_server) {
      EXPECT_EQ(m_server->Stop(SIGTERM), 0) << m_server->Log();
    }
  }

  // Runs curl against the upload page; returns the HTTP status and leaves the page in `page`.
  int Curl(const std::vector<std::string>& args, std::string* page = nullptr, const std::string& path = "/upload") {
    static int n = 0;
    const std::string pageFile = Scratch() + "/page" + std::to_string(n++) + ".html";
    std::vector<std::string> argv = {ZEMRA_TEST_CURL, "-s", "--max-time", "60", "-o", pageFile, "-w", "%{http_code}"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(m_server->Url(path));
    RunResult r = ::Run(argv, {}, Scratch(), 90);
    if (page != nullptr) *page = ReadFile(pageFile);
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
  binary += "\r\n--\r\n\r\n--x";
  const std::string crlf = "\r\n\r\nafter two blank lines\r\n";
  WriteFile(Scratch() + "/données.bin", binary);
  WriteFile(Scratch() + "/crlf.txt", crlf);
  WriteFile(Scratch() + "/empty.txt", "");

  std::string page;
  ASSERT_EQ(Curl({"--form-string", "title=Grüße aus Köln – 日本語", "--form-string",
                  "notes=<script>alert('x')</script> & \"more\"", "-F", "file1=@" + Scratch() + "/données.bin", "-F",
                  "file2=@" + Scratch() + "/crlf.txt;type=text/plain", "-F", "file3=@" + Scratch() + "/empty.txt"},
                 &page),
            200)
      << page;

  EXPECT_EQ(ReadFile(Uploads() + "/données.bin"), binary);
  EXPECT_EQ(ReadFile(Uploads() + "/crlf.txt"), crlf);
  EXPECT_EQ(FolderEntries(Uploads()), (std::vector<std::string>{"crlf.txt", "données.bin", "empty.txt"}));
  EXPECT_TRUE(ReadFile(Uploads() + "/empty.txt").empty());
  EXPECT_TRUE(FolderEntries(Spool()).empty());

  EXPECT_TRUE(Contains(page, "The form held 5 items.")) << page;
  EXPECT_TRUE(Contains(page, "Grüße aus Köln – 日本語"));
  EXPECT_TRUE(Contains(page, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;more&quot;"));
  EXPECT_FALSE(Contains(page, "<script>"));
  EXPECT_TRUE(Contains(page, "<td>file1</td><td>données.bin</td><td>application/octet-stream</td><td class=\"size\">" +
                                 std::to_string(binary.size()) + " bytes</td>"))
      << page;
  EXPECT_TRUE(Contains(page, "<td>file2</td><td>crlf.txt</td><td>text/plain</td><td class=\"size\">" +
                                 std::to_string(crlf.size()) + " bytes</td>"));
  EXPECT_TRUE(Contains(page, "<td>file3</td><td>empty.txt</td>"));
  EXPECT_TRUE(Contains(page, "saved as données.bin"));
  EXPECT_TRUE(Contains(page, "Files are saved in <code>" + Uploads() + "</code>."));

  // The same names again: nothing is overwritten, and the page says so.
  ASSERT_EQ(Curl({"-F", "file2=@" + Scratch() + "/empty.txt;filename=crlf.txt"}, &page), 200);
  EXPECT_TRUE(Contains(page, "<tr class=\"failed\"><td>file2</td>")) << page;
  EXPECT_TRUE(Contains(page, "not saved: crlf.txt exists already")) << page;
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
  ASSERT_TRUE(connection.Send("POST /upload HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: multipart/form-data; boundary=XyZ\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 1 << 20)));
  // A third of the body is out: the page already spools it, so nothing waited for the whole body.
  EXPECT_TRUE(SpoolFileGrowsTo(Spool(), 500000));
  ASSERT_TRUE(connection.Send(body.substr(1 << 20)));
  const std::string response = connection.ReceiveAll();
  EXPECT_EQ(response.rfind("HTTP/1.1 200", 0), 0u) << response.substr(0, 200);
  EXPECT_TRUE(Contains(response, "saved as slow.bin"));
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
    contents.push_back(RandomBytes(1000 + static_cast<size_t>(i) * 40000, 100 + i));
    WriteFile(Scratch() + "/" + name, contents.back());
    const std::string stem = Scratch() + "/client" + std::to_string(i);
    clients.emplace_back(std::vector<std::string>{ZEMRA_TEST_CURL, "-s", "--max-time", "120", "-o", stem + ".html", "-w",
                                                  "%{http_code}", "--form-string", "title=upload " + std::to_string(i),
                                                  "-F", "file1=@" + Scratch() + "/" + name, m_server->Url("/upload")},
                         Environment{}, stem + ".out", stem + ".err");
  }
  for (int i = 0; i < kUploads; ++i) {
    const std::string stem = Scratch() + "/client" + std::to_string(i);
    EXPECT_EQ(clients[static_cast<size_t>(i)].Wait(150), 0) << i;
    EXPECT_EQ(ReadFile(stem + ".out"), "200") << i;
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
  m_env["ZEMRA_SPOOL_DIR"] = m_dir.File("no-such-folder");
  Start();
  WriteFile(Scratch() + "/big.bin", RandomBytes(3 << 20, 4));
  std::string page;
  // Whether the client sees the page or a reset depends on how much it had sent when the server
  // closed; what matters is that the server answers, saves nothing and keeps serving.
  const int status = Curl({"-F", "file1=@" + Scratch() + "/big.bin"}, &page);
  if (status > 0) {
    EXPECT_EQ(status, 500);
    EXPECT_TRUE(Contains(page, "could not be read completely")) << page;
  }
  EXPECT_TRUE(FolderEntries(Uploads()).empty());
  EXPECT_EQ(Curl({}), 200);
}

TEST_F(Serve, StopsCleanlyOnSigint) {
  Start();
  EXPECT_EQ(Curl({}), 200);
  EXPECT_EQ(m_server->Stop(SIGINT), 0) << m_server->Log();
  EXPECT_TRUE(Contains(m_server->Log(), "zemra serve: stopped"));
  m_server.reset();
}

TEST_F(Serve, RefusesBadArgumentsAndABusyPort) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string errPart;
  };
  Start();
  const Case cases[] = {
      {{"--listen", "8080"}, 2, "--listen takes HOST:PORT"},
      {{"--listen", "127.0.0.1:99999"}, 2, "--listen takes HOST:PORT"},
      {{"--upload-dir", m_dir.File("missing")}, 2, "is not a folder"},
      {{"--max-body", "3G"}, 2, "--max-body takes a size"},
      {{"--max-body", "12X"}, 2, "--max-body takes a size"},
      {{"--frobnicate"}, 2, "unknown or incomplete option --frobnicate"},
      {{"--listen", "127.0.0.1:" + std::to_string(m_server->Port())}, 1, "cannot listen on 127.0.0.1:"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {ZEMRA_TEST_HOST, "serve", "--upload-dir", Uploads()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = ::Run(argv, m_env, Scratch(), 20);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    EXPECT_TRUE(Contains(r.err, c.errPart)) << r.err;
  }
}
