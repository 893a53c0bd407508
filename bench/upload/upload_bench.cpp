// Measures the upload core on a 96 MiB body (a 64 MiB random file, a 32 MiB file of "-" runs and
// CR LF, a few fields): the scan against a single thread's memory read rate over the same buffer,
// against a bare memmem and against busboy (a node child fed the same bytes in the chunks the
// component reads, 100000 bytes), all taking turns in one run; Start end to end against a plain spool
// round trip; Start's peak memory. Prints "key value" lines; every time is a median with its range.
//
//   zemra_upload_bench [--mib M] [--rounds R] [--body FILE] [--busboy busboy_bench.js]
//
// FILE (default: in the current folder) receives the body for the busboy child.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

using zemra::upload::BodySource;
using zemra::upload::FormUpload;
using zemra::upload::ItemTable;
using zemra::upload::ScanMultipart;
using zemra::upload::ScanResult;
using zemra::upload::SpoolDirectory;

constexpr size_t kMiB = 1024 * 1024;
const std::string kBoundary = "----FormBoundary7MA4YWxkTrZu0gW";
const std::string kDelimiter = "--" + kBoundary;

std::string PartHead(const std::string& disposition, const std::string& type = "") {
  std::string head = kDelimiter + "\r\nContent-Disposition: form-data; " + disposition;
  if (!type.empty()) head += "\r\nContent-Type: " + type;
  return head + "\r\n\r\n";
}

// Returns the benchmark body, scaled from the 96 MiB form (two thirds random, one third dashes).
std::string BuildBody(size_t mib) {
  std::mt19937_64 random(20240601);
  std::string body;
  body.reserve((mib + 1) * kMiB);
  body += PartHead("name=\"title\"") + "Quarterly plan\r\n";
  body += PartHead("name=\"notes\"") + std::string(300, 'n') + "\r\n";
  body += PartHead("name=\"blob\"; filename=\"C:\\data\\blob.bin\"", "application/octet-stream");
  const size_t blobStart = body.size();
  body.resize(blobStart + mib * kMiB * 2 / 3);
  for (size_t i = blobStart; i + 8 <= body.size(); i += 8) {
    const uint64_t word = random();
    std::memcpy(&body[i], &word, 8);
  }
  body += "\r\n" + PartHead("name=\"dashes\"; filename=\"dashes.txt\"", "text/plain");
  const size_t dashesEnd = body.size() + mib * kMiB / 3;
  while (body.size() < dashesEnd) {
    const size_t run = std::min<size_t>(random() % 120, dashesEnd - body.size());
    body.append(run, '-');
    if (body.size() + 2 <= dashesEnd) body += "\r\n";
    else body.resize(dashesEnd, '-');
  }
  body += "\r\n" + PartHead("name=\"done\"") + "1\r\n" + kDelimiter + "--\r\n";
  return body;
}

// Returns the seconds one run of work takes.
double Time(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Spread {
  double median, low, high;
};

Spread Summarize(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

void Print(const char* key, const std::vector<double>& values, double scale) {
  const Spread s = Summarize(values);
  std::printf("%s %.2f %.2f %.2f\n", key, s.median * scale, s.low * scale, s.high * scale);
}

// The memory read rate of one thread: every byte of the buffer loaded once, with the widest
// vectors the processor has and four independent accumulators. Returns a value that depends on
// every byte, so that nothing is left out.
#if defined(__x86_64__)
__attribute__((target("avx2"))) unsigned long long ReadAllAvx2(const unsigned char* p, size_t n) {
  __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
  size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    a = _mm256_xor_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
    b = _mm256_xor_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
    c = _mm256_xor_si256(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 64)));
    d = _mm256_xor_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 96)));
  }
  const __m256i all = _mm256_xor_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d));
  unsigned long long out = static_cast<unsigned long long>(_mm256_extract_epi64(all, 0)) ^
                           static_cast<unsigned long long>(_mm256_extract_epi64(all, 3));
  for (; i < n; ++i) out ^= p[i];
  return out;
}
#endif

unsigned long long ReadAll(const unsigned char* p, size_t n) {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return ReadAllAvx2(p, n);
#endif
  unsigned long long a = 0, b = 0;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    unsigned long long x, y;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, p + i + 8, 8);
    a ^= x;
    b ^= y;
  }
  for (; i < n; ++i) a ^= p[i];
  return a ^ b;
}

// busboy in a node child that holds the body and parses it once for every line it is sent,
// answering with its time in milliseconds.
class BusboyChild {
 public:
  BusboyChild(const std::string& script, const std::string& bodyPath) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      const std::string chunk = std::to_string(FormUpload::kReadChunk);
      execlp("node", "node", script.c_str(), bodyPath.c_str(), kBoundary.c_str(), chunk.c_str(),
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    m_to = fdopen(toChild[1], "w");
    m_from = fdopen(fromChild[0], "r");
  }
  ~BusboyChild() {
    if (m_to) fclose(m_to);
    if (m_from) fclose(m_from);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  // Returns the seconds of one parse, or a negative value when the child is not there.
  double ParseOnce() {
    if (!m_to || !m_from) return -1;
    std::fputs("run\n", m_to);
    std::fflush(m_to);
    double ms = -1;
    if (std::fscanf(m_from, " busboy_ms %lf", &ms) != 1) return -1;
    return ms / 1e3;
  }

 private:
  pid_t m_pid = -1;
  FILE* m_to = nullptr;
  FILE* m_from = nullptr;
};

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
  size_t bodyMib = 96;
  int rounds = 7;
  std::string bodyPath = "zemra-upload-bench-body.bin", busboyScript;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i], v = argv[i + 1];
    if (a == "--mib") bodyMib = static_cast<size_t>(std::atol(v.c_str()));
    else if (a == "--rounds") rounds = std::atoi(v.c_str());
    else if (a == "--body") bodyPath = v;
    else if (a == "--busboy") busboyScript = v;
  }
  const std::string body = BuildBody(bodyMib);
  const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
  const double mib = static_cast<double>(body.size()) / kMiB;

  ItemTable items;
  if (ScanMultipart(bytes, body.size(), kDelimiter, 65536, &items) != ScanResult::kComplete || items.size() != 5 ||
      items[2].FileSize != static_cast<int64_t>(bodyMib * kMiB * 2 / 3) ||
      items[3].FileSize != static_cast<int64_t>(bodyMib * kMiB / 3)) {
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

  std::unique_ptr<BusboyChild> busboy;
  if (!busboyScript.empty()) {
    std::ofstream out(bodyPath, std::ios::binary);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    out.close();
    busboy = std::make_unique<BusboyChild>(busboyScript, bodyPath);
  } else {
    std::fprintf(stderr, "busboy not measured: no --busboy script given\n");
  }

  // Every measure takes its turn in each round, so that the machine's load weighs on all alike.
  std::vector<double> scan, search, read, parse, overRead, overSearch, overBusboy;
  size_t found = 0;
  unsigned long long sink = 0;
  for (int round = 0; round < rounds; ++round) {
    // Within a round each measure is the best of three runs taken in turn: a limit is what the
    // thread can reach, and other processes on the machine only ever slow a run down.
    double s = 1e30, m = 1e30, r = 1e30;
    for (int turn = 0; turn < 3; ++turn) {
      s = std::min(s, Time([&] {
        ItemTable table;
        ScanMultipart(bytes, body.size(), kDelimiter, 65536, &table);
      }));
      m = std::min(m, Time([&] {
        found = 0;
        const unsigned char* at = bytes;
        const unsigned char* end = bytes + body.size();
        while (const void* hit = memmem(at, static_cast<size_t>(end - at), kDelimiter.data(), kDelimiter.size())) {
          ++found;
          at = static_cast<const unsigned char*>(hit) + kDelimiter.size();
        }
      }));
      r = std::min(r, Time([&] { sink ^= ReadAll(bytes, body.size()); }));
    }
    scan.push_back(s);
    search.push_back(m);
    read.push_back(r);
    overRead.push_back(r / s);  // the scan's rate as a share of the read rate
    overSearch.push_back(m / s);
    if (busboy) {
      const double b = busboy->ParseOnce();
      if (b < 0) {
        std::fprintf(stderr, "busboy child failed\n");
        return 1;
      }
      parse.push_back(b);
      overBusboy.push_back(b / s);
    }
  }
  std::vector<double> start, roundTrip, overTrip;
  for (int i = 0; i < std::max(3, rounds / 2); ++i) {  // interleaved so drift in the page cache hits both alike
    const double st = Time([&] {
      FormUpload upload;
      MemorySource source(body);
      if (upload.Start(source) != 0) std::abort();
    });
    const double rt = Time([&] { SpoolRoundTrip(body); });
    start.push_back(st);
    roundTrip.push_back(rt);
    overTrip.push_back(st / rt);
  }
  busboy.reset();
  if (!busboyScript.empty()) std::remove(bodyPath.c_str());

  // Lines: key median low high.
  std::printf("body_mib %.1f\nrounds %d\ndelimiters %zu\nreadsink %llu\n", mib, rounds, found, sink & 1);
  Print("scan_ms", scan, 1e3);
  Print("memmem_ms", search, 1e3);
  Print("read_ms", read, 1e3);
  Print("scan_over_read", overRead, 1);
  Print("memmem_over_scan", overSearch, 1);
  if (!parse.empty()) {
    Print("busboy_ms", parse, 1e3);
    Print("busboy_over_scan", overBusboy, 1);
  }
  Print("start_ms", start, 1e3);
  Print("roundtrip_ms", roundTrip, 1e3);
  Print("start_over_roundtrip", overTrip, 1);
  std::printf("peak_extra_mib %.1f\npeak_limit_mib %.1f\nboundary %s\n", static_cast<double>(peakExtra) / double(kMiB), mib + 32,
              kBoundary.c_str());
  return 0;
}
