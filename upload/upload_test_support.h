// Test helpers of the upload core: a scripted request (standing in for the web server's page object),
// a throw-away spool folder, and small body builders.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "upload/body_source.h"

namespace zemra::upload {

// A request whose variables, byte count and body the test sets; it records every read asked of it.
class FakeRequest : public BodySource {
 public:
  FakeRequest(std::string method, std::string contentType, std::string body)
      : m_body(std::move(body)), m_total(static_cast<long>(m_body.size())) {
    m_vars["REQUEST_METHOD"] = std::move(method);
    m_vars["CONTENT_TYPE"] = std::move(contentType);
  }

  std::string ServerVariable(const std::string& name) override {
    auto it = m_vars.find(name);
    return it == m_vars.end() ? std::string() : it->second;
  }
  bool TotalBytes(long* total) override {
    *total = m_total;
    return m_totalWorks;
  }
  bool Read(long want, std::vector<unsigned char>* chunk) override {
    m_asked.push_back(want);
    if (m_onRead) m_onRead();
    if (m_failAtRead >= 0 && static_cast<long>(m_asked.size()) > m_failAtRead) return false;
    size_t give = std::min<size_t>(static_cast<size_t>(want) + m_extra, m_body.size() - m_offset);
    give = std::min(give, m_maxPerRead);
    if (give == 0) return false;
    chunk->insert(chunk->end(), m_body.begin() + static_cast<long>(m_offset),
                  m_body.begin() + static_cast<long>(m_offset + give));
    m_offset += give;
    return true;
  }

  std::string m_body;
  long m_total;
  bool m_totalWorks = true;
  long m_failAtRead = -1;       // reads after this many fail (-1: never)
  size_t m_maxPerRead = static_cast<size_t>(-1);  // deliver at most this much per read
  size_t m_extra = 0;           // deliver this many bytes more than asked, when the body has them
  std::function<void()> m_onRead;
  std::vector<long> m_asked;
  std::map<std::string, std::string> m_vars;
  size_t m_offset = 0;
};

// A fresh folder under the system's temporary folder, used as ZEMRA_SPOOL_DIR while it lives.
class TempSpoolDir {
 public:
  TempSpoolDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zemra-upload-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    m_path = mkdtemp(name.data());
    setenv("ZEMRA_SPOOL_DIR", m_path.c_str(), 1);
  }
  ~TempSpoolDir() {
    unsetenv("ZEMRA_SPOOL_DIR");
    std::string command = "rm -rf '" + m_path + "'";
    if (std::system(command.c_str()) != 0) perror("rm");
  }
  // Returns the names of the entries of the folder, sorted.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    if (DIR* dir = opendir(m_path.c_str())) {
      while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      closedir(dir);
    }
    return names;
  }
  // Creates a file of the given name holding `content`.
  void Put(const std::string& name, const std::string& content = "x") const {
    std::ofstream(m_path + "/" + name, std::ios::binary) << content;
  }
  std::string m_path;
};

// Returns the whole file as bytes, or "<missing>" when it cannot be read.
inline std::string ReadFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns a part: the delimiter line, the header lines, a blank line and the content with its CR LF.
inline std::string Part(const std::string& delimiter, const std::string& headers, const std::string& content) {
  return delimiter + "\r\n" + headers + "\r\n\r\n" + content + "\r\n";
}

// The two-part body with the delimiter --XYZ: field a = hello, file f = C:\t\x.txt holding FILEDATA.
inline std::string TwoPartBody(const std::string& delimiter = "--XYZ") {
  return Part(delimiter, "Content-Disposition: form-data; name=\"a\"", "hello") +
         Part(delimiter,
              "Content-Disposition: form-data; name=\"f\"; filename=\"C:\\t\\x.txt\"\r\nContent-Type: text/plain",
              "FILEDATA") +
         delimiter + "--\r\n";
}

}  // namespace zemra::upload
