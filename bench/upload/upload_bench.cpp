// Measures the upload core on a 96 MiB body (a 64 MiB random file, a 32 MiB file of "-" runs and
// CR LF, a few fields): scan and memmem throughput, Start end to end against a plain spool round trip,
// and Start's peak memory. Writes the body to the given path so run.sh can time busboy on it.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "upload/body_source.h"
#include "upload/form_upload.h"
#include "upload/multipart_scan.h"
#include "upload/spool_file.h"

namespace {

constexpr size_t kMiB = 1024 * 1024;
const std::string kBoundary = "----FormBoundary7MA4YWxkTrZu0gW";
const std::string kDelimiter = "--" + kBoundary;

std::string PartHead(const std::string& disposition, const std::string& type = "") {
  std::string head = kDelimiter + "\r\nContent-Disposition: form-data; " + disposition;
  if (!type.empty()) head += "\r\nContent-Type: " + type;
  return head + "\r\n\r\n";
}

// Returns the benchmark body.
std::string BuildBody() {
  std::mt19937_64 random(20240601);
  std::string body;
  body.reserve(97 * kMiB);
  body += PartHead("name=\"title\"") + "Quarterly plan\r\n";
  body += PartHead("name=\"notes\"") + std::string(300, 'n') + "\r\n";
  body += PartHead("name=\"blob\"; filename=\"C:\\data\\blob.bin\"", "application/octet-stream");
  const size_t blobStart = body.size();
  body.resize(blobStart + 64 * kMiB);
  for (size_t i = blobStart; i + 8 <= body.size(); i += 8) {
    const uint64_t word = random();
    std::memcpy(&body[i], &word, 8);
  }
  body += "\r\n" + PartHead("name=\"dashes\"; filename=\"dashes.txt\"", "text/plain");
  const size_t dashesEnd = body.size() + 32 * kMiB;
  while (body.size() < dashesEnd) {
    const size_t run = std::min<size_t>(random() % 120, dashesEnd - body.size());
    body.append(run, '-');
    if (body.size() + 2 <= dashesEnd) body += "\r\n";
    else body.resize(dashesEnd, '-');
  }
  body += "\r\n" + PartHead("name=\"done\"") + "1\r\n" + kDelimiter + "--\r\n";
  return body;
}

// Returns the best of `rounds` timings of `work`, in seconds.
double Best(int rounds, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

class MemorySource : public BodySource {
 public:
  explicit MemorySource(const std::string& body) : m_body(body) {}
  std::string ServerVariable(const std::string& name) override {
    if (name == "REQUEST_METHOD") return "POST";
    if (name == "CONTENT_TYPE") return "multipart/form-data; boundary=" + kBoundary;
    return "";
  }
  bool TotalBytes(long* total) override {
    *total = static_cast<long>(m_body.size());
    return true;
  }
  bool Read(long want, std::vector<unsigned char>* chunk) override {
    const size_t give = std::min(static_cast<size_t>(want), m_body.size() - m_offset);
    if (give == 0) return false;
    const auto* from = reinterpret_cast<const unsigned char*>(m_body.data()) + m_offset;
    chunk->insert(chunk->end(), from, from + give);
    m_offset += give;
    return true;
  }

 private:
  const std::string& m_body;
  size_t m_offset = 0;
};

// The floor Start is held against: the same bytes written in 100000-byte chunks, read back, removed.
void SpoolRoundTrip(const std::string& body) {
  const std::string path = SpoolDirectory() + "/zemra-bench-roundtrip.bin";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  for (size_t at = 0; at < body.size(); at += FormUpload::kReadChunk) {
    const size_t n = std::min<size_t>(FormUpload::kReadChunk, body.size() - at);
    if (::write(fd, body.data() + at, n) != static_cast<ssize_t>(n)) std::abort();
  }
  std::unique_ptr<unsigned char[]> back(new unsigned char[body.size()]);
  if (::pread(fd, back.get(), body.size(), 0) != static_cast<ssize_t>(body.size())) std::abort();
  ::close(fd);
  ::unlink(path.c_str());
}

// Returns a /proc/self/status figure in bytes ("VmRSS", "VmHWM").
long StatusBytes(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key) + 1) * 1024;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string body = BuildBody();
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  const double mib = static_cast<double>(body.size()) / kMiB;

  ItemTable items;
  if (ScanMultipart(bytes, body.size(), kDelimiter, &items) != ScanResult::kComplete || items.size() != 5 ||
      items[2].FileSize != static_cast<int64_t>(64 * kMiB) || items[3].FileSize != static_cast<int64_t>(32 * kMiB)) {
    std::fprintf(stderr, "scan gave the wrong items\n");
    return 1;
  }

  // Peak memory first, while the heap holds nothing of earlier rounds. clear_refs 5 resets VmHWM.
  long peakExtra = -1;
  {
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusBytes("VmRSS:");
    FormUpload upload;
    MemorySource source(body);
    if (upload.Start(source) != 0 || upload.GetItemCount() != 5) return 1;
    peakExtra = StatusBytes("VmHWM:") - before;
  }

  const double scan = Best(7, [&] {
    ItemTable table;
    ScanMultipart(bytes, body.size(), kDelimiter, &table);
  });
  size_t found = 0;
  const double search = Best(7, [&] {
    found = 0;
    const unsigned char* at = bytes;
    const unsigned char* end = bytes + body.size();
    while (const void* hit = memmem(at, static_cast<size_t>(end - at), kDelimiter.data(), kDelimiter.size())) {
      ++found;
      at = static_cast<const unsigned char*>(hit) + kDelimiter.size();
    }
  });
  double start = 1e30, roundTrip = 1e30;
  for (int i = 0; i < 5; ++i) {  // interleaved so drift in the page cache hits both alike
    start = std::min(start, Best(1, [&] {
      FormUpload upload;
      MemorySource source(body);
      if (upload.Start(source) != 0) std::abort();
    }));
    roundTrip = std::min(roundTrip, Best(1, [&] { SpoolRoundTrip(body); }));
  }

  std::printf("body_mib %.1f\n", mib);
  std::printf("delimiters %zu\n", found);
  std::printf("scan_ms %.2f\nscan_gbs %.2f\n", scan * 1e3, body.size() / scan / 1e9);
  std::printf("memmem_ms %.2f\nmemmem_gbs %.2f\n", search * 1e3, body.size() / search / 1e9);
  std::printf("start_ms %.1f\nroundtrip_ms %.1f\nstart_ratio %.2f\n", start * 1e3, roundTrip * 1e3, start / roundTrip);
  std::printf("peak_extra_mib %.1f\npeak_limit_mib %.1f\n", peakExtra / double(kMiB), mib + 32);

  if (argc > 1) {
    std::ofstream out(argv[1], std::ios::binary);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    std::printf("boundary %s\n", kBoundary.c_str());
  }
  return 0;
}
