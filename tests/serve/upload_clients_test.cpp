// Uploads through `zemra serve` from the clients that send them every day: curl's form option,
// wget posting a handmade body (quoted boundary after another parameter, lower-case header names,
// backslash escapes) and Python's requests. Every file is saved under the name it was sent with,
// semicolons, quotes and non-ASCII letters included, byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <random>

#include "tests/serve/serve_process.h"

namespace {

using zemra::test::Environment;
using zemra::test::ProcessResult;
using zemra::test::ReadFile;
using zemra::test::RunProcess;
using zemra::test::TempDir;
using zemra::test::WriteFile;

using Files = std::map<std::string, std::string>;  // name on disk -> bytes

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// The files of every client: a binary one and two texts, with names that a semicolon split or a
// quote would cut.
const std::string kBinaryName = "Maße; Entwurf.bin";
const std::string kQuotedName = "say \"hi\"; Grüße 日本.txt";
const std::string kShortName = "a;b.txt";
const std::string kText = "line one\r\nline two; \"quoted\"\r\n";
const std::string kTitle = "Titel; mit \"Anführung\" – 日本";

// A quote in a file name as the form encoding of browsers, curl and requests sends it.
std::string FormEncoded(std::string name) {
  for (size_t at = name.find('"'); at != std::string::npos; at = name.find('"', at)) name.replace(at, 1, "%22");
  return name;
}

class UploadClients : public ::testing::Test {
 protected:
  void SetUp() override {
    m_env = {{"ZEMRA_REGISTRY", m_dir.File("registry.reg")}, {"ZEMRA_SPOOL_DIR", Spool()}};
    for (const std::string& folder : {Spool(), Uploads(), Scratch()}) {
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder;
    }
    ProcessResult r = RunProcess({ZEMRA_TEST_HOST, "register", ZEMRA_TEST_UPLOAD_LIB}, m_env);
    ASSERT_EQ(r.status, 0) << r.err;
    m_server = std::make_unique<ServeProcess>(std::vector<std::string>{"--upload-dir", Uploads()}, m_env, m_dir.Path());
    ASSERT_GT(m_server->Port(), 0) << m_server->Log();
    m_binary = RandomBytes(200000, 11) + "\r\n--\r\n";
  }
  void TearDown() override {
    if (m_server) {
      EXPECT_EQ(m_server->Stop(SIGTERM), 0) << m_server->Log();
    }
  }

  // Writes the three files into the scratch folder under their own names; returns their paths.
  std::vector<std::string> WriteSources() {
    std::vector<std::string> paths;
    for (const auto& [name, bytes] : Files{{kBinaryName, m_binary}, {kQuotedName, kText}, {kShortName, "--\r\n\r\n"}}) {
      paths.push_back(Scratch() + "/" + name);
      WriteFile(paths.back(), bytes);
    }
    return paths;  // in name order: binary, short, quoted
  }

  void ExpectSaved(const Files& expected, const std::string& page) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : expected) {
      names.push_back(name);
      EXPECT_EQ(ReadFile(Uploads() + "/" + name), bytes) << name;
    }
    EXPECT_EQ(FolderEntries(Uploads()), names);
    EXPECT_TRUE(FolderEntries(Spool()).empty());
    EXPECT_NE(page.find("The form held 4 items."), std::string::npos) << page;
  }

  std::string Spool() const { return m_dir.File("spool"); }
  std::string Uploads() const { return m_dir.File("uploads"); }
  std::string Scratch() const { return m_dir.File("scratch"); }

  TempDir m_dir;
  Environment m_env;
  std::unique_ptr<ServeProcess> m_server;
  std::string m_binary;
};

}  // namespace

TEST_F(UploadClients, CurlFormKeepsEveryName) {
  const std::vector<std::string> paths = WriteSources();
  // curl's -F takes a quoted file name with backslash escapes.
  auto fileArg = [](const std::string& field, std::string path) {
    std::string quoted;
    for (char c : path) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return field + "=@\"" + quoted + "\"";
  };
  const std::string pageFile = Scratch() + "/page.html";
  ProcessResult r = RunProcess({ZEMRA_TEST_CURL, "-s", "--max-time", "60", "-o", pageFile, "-w", "%{http_code}",
                                "--form-string", "title=" + kTitle, "-F", fileArg("file1", paths[0]), "-F",
                                fileArg("file2", paths[2]), "-F", fileArg("file3", paths[1]), m_server->Url("/upload")},
                               {}, 90);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "200");
  ExpectSaved({{kBinaryName, m_binary}, {FormEncoded(kQuotedName), kText}, {kShortName, "--\r\n\r\n"}},
              ReadFile(pageFile));
}

TEST_F(UploadClients, WgetHandmadeBodyWithQuotedBoundaryAndEscapes) {
  // A quoted boundary after another parameter, header and parameter names in any case, a backslash
  // escape and a folded header line: all as RFC 2046, 2183 and 7578 allow.
  const std::string boundary = "=_zemra:Part 1";
  const std::string d = "--" + boundary;
  const std::string body =
      d + "\r\ncontent-disposition: form-data; NAME=\"title\"\r\n\r\n" + kTitle + "\r\n" +
      d + "\r\nCONTENT-DISPOSITION: form-data; name=file1; FileName=\"" + kBinaryName + "\"\r\n" +
      "content-type: application/octet-stream\r\n\r\n" + m_binary + "\r\n" +
      d + "\r\nContent-Disposition: form-data; name=\"file2\";\r\n\tfilename=\"say \\\"hi\\\"; Grüße 日本.txt\"\r\n" +
      "Content-Type: text/plain; charset=utf-8\r\n\r\n" + kText + "\r\n" +
      d + "\r\nContent-Disposition: form-data; filename=\"a;b.txt\"; name=\"file3\"\r\n\r\n--\r\n\r\n\r\n" +
      d + "--\r\n";
  WriteFile(Scratch() + "/body", body);
  const std::string pageFile = Scratch() + "/page.html";
  ProcessResult r = RunProcess({ZEMRA_TEST_WGET, "-q", "--tries=1", "--timeout=60", "-O", pageFile,
                                "--header=Content-Type: multipart/form-data; charset=utf-8; BOUNDARY=\"" + boundary + "\"",
                                "--post-file=" + Scratch() + "/body", m_server->Url("/upload")},
                               {}, 90);
  ASSERT_EQ(r.status, 0) << r.err;
  // The escaped quote arrives as a quote: the name as sent.
  ExpectSaved({{kBinaryName, m_binary}, {kQuotedName, kText}, {kShortName, "--\r\n\r\n"}}, ReadFile(pageFile));
  EXPECT_NE(ReadFile(pageFile).find("Anführung"), std::string::npos);
}

TEST_F(UploadClients, PythonRequestsKeepsEveryName) {
  const std::vector<std::string> paths = WriteSources();
  const std::string pageFile = Scratch() + "/page.html";
  const char* script =
      "import sys, requests\n"
      "url, page, title = sys.argv[1:4]\n"
      "names = sys.argv[4:]\n"
      "files = [('file%d' % (i + 1), (n.rsplit('/', 1)[1], open(n, 'rb'))) for i, n in enumerate(names)]\n"
      "r = requests.post(url, data={'title': title}, files=files, timeout=60)\n"
      "open(page, 'wb').write(r.content)\n"
      "print(r.status_code)\n";
  ProcessResult r = RunProcess(
      {ZEMRA_TEST_PYTHON, "-c", script, m_server->Url("/upload"), pageFile, kTitle, paths[0], paths[2], paths[1]}, {}, 90);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "200\n");
  ExpectSaved({{kBinaryName, m_binary}, {FormEncoded(kQuotedName), kText}, {kShortName, "--\r\n\r\n"}},
              ReadFile(pageFile));
}
