// Requests per second against a running `zemra serve`: THREADS clients, each sending GETs to PATH one
// after another (a new connection each, as the server ends every connection after one response),
// for SECONDS; every response must be 200 with BYTES bytes. Prints "PATH requests_per_s N".
// Usage: zemra_pages_bench PORT THREADS SECONDS BYTES PATH...
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <httplib.h>

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: zemra_pages_bench PORT THREADS SECONDS BYTES PATH...\n");
    return 2;
  }
  const int port = std::atoi(argv[1]), threads = std::atoi(argv[2]), seconds = std::atoi(argv[3]);
  const size_t bytes = static_cast<size_t>(std::atol(argv[4]));
  int status = 0;
  for (int p = 5; p < argc; ++p) {
    const std::string path = argv[p];
    std::atomic<long> done{0}, wrong{0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t) {
      clients.emplace_back([&] {
        while (std::chrono::steady_clock::now() < end) {
          httplib::Client client("127.0.0.1", port);
          auto r = client.Get(path.c_str());
          if (!r || r->status != 200 || r->body.size() != bytes) ++wrong;
          else ++done;
        }
      });
    }
    for (auto& c : clients) c.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s requests_per_s %.0f\n", path.c_str(), static_cast<double>(done) / elapsed);
    if (wrong > 0) {
      std::fprintf(stderr, "%s: %ld responses were not the expected 200 of %zu bytes\n", path.c_str(), wrong.load(), bytes);
      status = 1;
    }
  }
  return status;
}
