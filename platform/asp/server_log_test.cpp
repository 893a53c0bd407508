/*
 * Points standard error at a pipe, lets eight threads log 200 numbered lines each while another
 * thread drains the pipe, then checks the collected text line by line. Standard error must be
 * restored before the reader is joined, because the reader ends only when no write end is left
 * open.
 */
#include "platform/asp/server_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace zemra::asp {
namespace {

// Lines written by many threads at once into one pipe come out whole, each exactly as written.
TEST(ServerLog, LinesOfThreadsWritingAtOnceStayWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int savedStderr = dup(STDERR_FILENO);
  ASSERT_GE(savedStderr, 0);
  ASSERT_GE(dup2(pipeEnds[1], STDERR_FILENO), 0);
  close(pipeEnds[1]);

  std::string read;
  // Reads while the writers run, so that a full pipe cannot block them for good.
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) read.append(buffer, static_cast<size_t>(n));
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) WriteServerLog("POST /upload " + std::to_string(t) + " " + std::to_string(i));
    });
  }
  for (std::thread& w : writers) w.join();
  dup2(savedStderr, STDERR_FILENO);  // closes the pipe's last write end, so the reader ends
  close(savedStderr);
  reader.join();
  close(pipeEnds[0]);

  std::vector<int> next(kThreads, 0);
  std::istringstream lines(read);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    int thread = -1, index = -1;
    char tail = 0;
    // The trailing %c catches joined lines: "POST /upload 3 17" gives 2 fields, while "POST
    // /upload 3 17POST" gives 3 and fails.
    ASSERT_EQ(std::sscanf(line.c_str(), "POST /upload %d %d%c", &thread, &index, &tail), 2) << line;
    ASSERT_TRUE(thread >= 0 && thread < kThreads) << line;
    EXPECT_EQ(index, next[static_cast<size_t>(thread)]++) << line;
    ++count;
  }
  EXPECT_EQ(count, kThreads * kLines);
}

}  // namespace
}  // namespace zemra::asp
