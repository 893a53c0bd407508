// The gate and the deadline stream. The gate peeks at each waiting connection's bytes without taking
// them (the library reads the request itself later) and asks the kernel, through SO_RCVLOWAT, to wake
// it only when more bytes than it has seen are there, so a trickling client costs one wake-up a byte
// and no worker. Peeking needs one buffer for all connections, so a waiting connection costs no memory
// of ours beyond its entry. Once its headers are in, a connection has a thread of its own, and holds
// one of the worker slots only while it is not waiting for its client.
#include "host/pages/guarded_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/pages/connection_threads.h"
#include "host/pages/html.h"
#include "host/pages/rate_window.h"
#include "host/pages/worker_slots.h"

namespace zemra::host::pages {

namespace {

using Clock = std::chrono::steady_clock;

thread_local ConnectionState* t_connection = nullptr;

// Milliseconds from now to `when`, at least 0 and at most a day (poll's argument is an int).
int MillisecondsUntil(Clock::time_point when) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 86400000));
}

// Waits for `events` on `fd` until `deadline`; true when they came.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, MillisecondsUntil(deadline));
    if (n > 0) return true;
    if (n == 0 || errno != EINTR) return false;
  }
}

const char* StatusText(int status) {
  switch (status) {
    case 408: return "Request Timeout";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Bad Request";
  }
}

const char* RefusalText(int status) {
  switch (status) {
    case 408: return "The request's headers did not arrive in time.";
    case 503: return "The server is busy. Please try again in a few seconds.";
    default: return "The request's headers are larger than this server accepts.";
  }
}

// Answers a connection that never reached a page; the caller closes it. The answer is small enough
// for the socket's buffer, so one send that does not wait is enough; unread bytes are dropped first,
// since closing over them would reset the connection and could lose the answer. A 503 says when to
// come back (`retryAfter` seconds).
void Refuse(int fd, int status, uint64_t retryAfter) {
  const std::string title = std::to_string(status) + " " + StatusText(status);
  const std::string page =
      HtmlPage("Request refused", "<h1>" + asp::HtmlEncode(title) + "</h1>\n<p>" + RefusalText(status) + "</p>\n");
  const std::string retry = status == 503 ? "Retry-After: " + std::to_string(retryAfter) + "\r\n" : "";
  const std::string response = "HTTP/1.1 " + title + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                               std::to_string(page.size()) + "\r\n" + retry + "Connection: close\r\n\r\n" + page;
  ::send(fd, response.data(), response.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  ::shutdown(fd, SHUT_WR);
  char sink[4096];
  for (int i = 0; i < 64 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
  }
}

// The address text and port of a socket address.
void AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto& a = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    port = ntohs(a.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &a.sin6_addr, text, sizeof text);
    port = ntohs(a.sin6_port);
  }
  ip = text;
}

// The client address of a connection, "" when it is unknown.
std::string PeerAddress(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  std::string ip;
  int port = 0;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
  return ip;
}

// The connection of one request as the library reads and writes it: buffered reads that end when the
// body falls behind its deadline, writes that wait at most the send time-out. Whenever it has to wait
// for the client, it lends its worker slot out.
class DeadlineStream final : public httplib::Stream {
 public:
  DeadlineStream(int fd, const PageSettings& settings, ConnectionState* state, WorkerSlots* slots)
      : m_fd(fd), m_settings(settings), m_state(state), m_slots(slots), m_start(Clock::now()), m_lastRead(m_start),
        m_window(m_start, std::chrono::seconds(settings.bodyTimeout), std::chrono::seconds(settings.bodyRateWindow),
                 std::max<uint64_t>(1, settings.bodyMinRate)) {}

  bool is_readable() const override { return m_begin < m_end || const_cast<DeadlineStream*>(this)->WaitReadable(); }
  bool is_writable() const override {
    if (WaitFor(m_fd, POLLOUT, Clock::now())) return true;
    LentSlot lent(m_slots);
    return WaitFor(m_fd, POLLOUT, Clock::now() + std::chrono::seconds(m_settings.sendTimeout));
  }

  ssize_t read(char* ptr, size_t size) override {
    if (m_begin == m_end) {
      if (!WaitReadable()) return -1;
      // Large reads go straight to the caller; the library's byte-wise header reads use the buffer.
      if (size >= sizeof m_buffer) return Receive(ptr, size);
      const ssize_t n = Receive(m_buffer, sizeof m_buffer);
      if (n <= 0) return n;
      m_begin = 0;
      m_end = static_cast<size_t>(n);
    }
    const size_t n = std::min(size, m_end - m_begin);
    std::memcpy(ptr, m_buffer + m_begin, n);
    m_begin += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      const ssize_t n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
      if (n >= 0 || errno != EINTR) return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) AddressOf(address, ip, port);
  }
  socket_t socket() const override { return m_fd; }

 private:
  // The moment by which more bytes must have come: after the body time-out, the request must keep the
  // minimum rate over the rate window; without a minimum, no read may wait longer than the body time-out.
  Clock::time_point Deadline() const {
    if (m_settings.bodyMinRate == 0) return m_lastRead + std::chrono::seconds(m_settings.bodyTimeout);
    return m_window.Deadline();
  }

  bool WaitReadable() {
    if (WaitFor(m_fd, POLLIN, Clock::now())) return true;
    {
      LentSlot lent(m_slots);
      if (WaitFor(m_fd, POLLIN, Deadline())) return true;
    }
    m_state->bodyTooSlow = true;
    return false;
  }

  ssize_t Receive(char* into, size_t size) {
    ssize_t n = ::recv(m_fd, into, size, 0);
    while (n < 0 && errno == EINTR) n = ::recv(m_fd, into, size, 0);
    if (n > 0) {
      m_lastRead = Clock::now();
      m_window.Add(m_lastRead, static_cast<uint64_t>(n));
    }
    return n;
  }

  int m_fd;
  const PageSettings& m_settings;
  ConnectionState* m_state;
  WorkerSlots* m_slots;
  Clock::time_point m_start;
  Clock::time_point m_lastRead;
  RateWindow m_window;
  char m_buffer[4096];
  size_t m_begin = 0;
  size_t m_end = 0;
};

// Runs each task at once on the caller's thread: the library's accept loop only hands each new
// connection to the gate, which returns at once.
class InlineQueue final : public httplib::TaskQueue {
 public:
  explicit InlineQueue(std::function<void()> stop) : m_stop(std::move(stop)) {}
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override { m_stop(); }

 private:
  std::function<void()> m_stop;
};

}  // namespace

ConnectionState* CurrentConnection() { return t_connection; }

// The connections whose headers are still coming, watched by one thread.
// The connections whose headers are still coming, watched by one thread. Past the caps on such
// connections (from one address, from all, and of all connections open) the oldest waiting one is
// answered 503 to make room: a real client's headers come within a round trip, so the oldest is the
// likeliest to be trickling, and turning the newest away instead would let whoever holds the places
// lock everybody else out until the header deadline.
class GuardedServer::Gate {
 public:
  Gate(const PageSettings& settings, std::function<void(int)> ready, std::function<void(int)> close)
      : m_settings(settings), m_ready(std::move(ready)), m_close(std::move(close)),
        m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_buffer(settings.maxHeaderBytes + 1),
        m_thread([this] { Run(); }) {}

  ~Gate() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
    }
    Wake();
    m_thread.join();
    for (const Incoming& in : m_incoming) m_close(in.fd);
    ::close(m_wake);
  }

  // Takes a new connection; `overCap` when it is one more than the host may hold open.
  void Add(int fd, bool overCap) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_incoming.push_back({fd, overCap});
    }
    Wake();
  }

 private:
  struct Incoming {
    int fd;
    bool overCap;
  };
  struct Waiting {
    int fd;
    Clock::time_point deadline;
    std::string address;              // the client's, for the cap per address
    size_t seen = 0;                  // bytes peeked and searched so far
    size_t lines = 0;                 // line ends among them
    Clock::time_point quietUntil{};  // not polled before this (a wake-up that brought nothing)
  };
  enum class Verdict { kWaiting, kComplete, kGone, kTooLarge };

  void Wake() {
    const uint64_t one = 1;
    // Fails only when the counter is full, and then the thread is due to wake anyway.
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
  }

  void Busy(int fd) {
    Refuse(fd, 503, m_settings.retryAfter);
    m_close(fd);
  }

  // Hands on, answers or closes the connection as its bytes so far say (kWaiting: it is still
  // sending its headers, and stays).
  Verdict Settle(Waiting& w) {
    const Verdict verdict = Inspect(w);
    switch (verdict) {
      case Verdict::kWaiting: return verdict;
      case Verdict::kComplete: m_ready(w.fd); break;
      case Verdict::kGone: m_close(w.fd); break;
      case Verdict::kTooLarge:
        Refuse(w.fd, 431, m_settings.retryAfter);
        m_close(w.fd);
        break;
    }
    w.fd = -1;
    return verdict;
  }

  // Answers the oldest connection still sending its headers (of `address` when not null) 503; false
  // when there is none. One whose headers have come meanwhile is handed on instead, which frees its
  // place at the gate, but a connection only when `toClose` is false.
  bool EvictOldest(std::vector<Waiting>& waiting, const std::string* address, bool toClose) {
    for (Waiting& w : waiting) {
      if (w.fd < 0 || (address != nullptr && w.address != *address)) continue;
      const Verdict verdict = Settle(w);
      if (verdict == Verdict::kComplete && toClose) continue;
      if (verdict == Verdict::kWaiting) {
        Busy(w.fd);
        w.fd = -1;
      }
      return true;
    }
    return false;
  }

  // Adds a new connection to those waiting, within the caps. A connection whose headers are in
  // already goes on at once and takes no place at the gate.
  void Take(std::vector<Waiting>& waiting, const Incoming& in, Clock::time_point deadline) {
    if (in.overCap && !EvictOldest(waiting, nullptr, true)) {
      Busy(in.fd);  // every place is held by a connection that has reached its page
      return;
    }
    Waiting entry{in.fd, deadline, PeerAddress(in.fd)};
    if (Settle(entry) != Verdict::kWaiting) return;
    size_t live = 0;
    size_t fromAddress = 0;
    for (const Waiting& w : waiting) {
      if (w.fd < 0) continue;
      ++live;
      if (w.address == entry.address) ++fromAddress;
    }
    if (fromAddress >= m_settings.maxHeaderConnectionsPerAddress && EvictOldest(waiting, &entry.address, false)) --live;
    if (live >= m_settings.maxHeaderConnections) EvictOldest(waiting, nullptr, false);
    waiting.push_back(std::move(entry));
  }

  static void DropClosed(std::vector<Waiting>& waiting) {
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [](const Waiting& w) { return w.fd < 0; }),
                  waiting.end());
  }

  void Run() {
    std::vector<Waiting> waiting;
    std::vector<pollfd> polled;
    std::vector<Incoming> incoming;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping) break;
        incoming.swap(m_incoming);
      }
      const auto deadline = Clock::now() + std::chrono::seconds(m_settings.headerTimeout);
      for (const Incoming& in : incoming) Take(waiting, in, deadline);
      incoming.clear();
      DropClosed(waiting);
      const auto now = Clock::now();
      Clock::time_point next = now + std::chrono::hours(24);
      polled.assign(1, pollfd{m_wake, POLLIN, 0});
      std::vector<size_t> polledIndex;
      for (size_t i = 0; i < waiting.size(); ++i) {
        next = std::min(next, waiting[i].deadline);
        if (waiting[i].quietUntil > now) {
          next = std::min(next, waiting[i].quietUntil);
          continue;
        }
        polled.push_back(pollfd{waiting[i].fd, POLLIN, 0});
        polledIndex.push_back(i);
      }
      if (::poll(polled.data(), polled.size(), MillisecondsUntil(next)) < 0) {
        // Out of kernel memory or interrupted: try again shortly, the deadlines still hold.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (polled[0].revents != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t taken = ::read(m_wake, &count, sizeof count);  // resets the counter
      }
      for (size_t k = 1; k < polled.size(); ++k) {
        if (polled[k].revents == 0) continue;
        Waiting& w = waiting[polledIndex[k - 1]];
        if (w.fd >= 0) Settle(w);
      }
      const auto after = Clock::now();
      for (Waiting& w : waiting) {
        if (w.fd >= 0 && w.deadline <= after) {
          Refuse(w.fd, 408, m_settings.retryAfter);
          m_close(w.fd);
          w.fd = -1;
        }
      }
      DropClosed(waiting);
    }
    for (const Waiting& w : waiting) m_close(w.fd);
  }

  // Looks at what the connection has sent so far, without taking it.
  Verdict Inspect(Waiting& w) {
    const ssize_t n = ::recv(w.fd, m_buffer.data(), m_buffer.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Verdict::kWaiting;
    if (n <= 0) return Verdict::kGone;
    const size_t length = static_cast<size_t>(n);
    // Only the new bytes are searched, so a client sending a byte at a time costs no more in all.
    for (size_t i = w.seen; i < length; ++i) {
      if (m_buffer[i] != '\n') continue;
      // A line end right after another ends the header block (CR LF CR LF, or bare LFs).
      const bool blank = (i >= 1 && m_buffer[i - 1] == '\n') || (i >= 2 && m_buffer[i - 1] == '\r' && m_buffer[i - 2] == '\n');
      if (blank) return i + 1 > m_settings.maxHeaderBytes ? Verdict::kTooLarge : Verdict::kComplete;
      // The request line is not a header line.
      if (++w.lines > m_settings.maxHeaders + 1) return Verdict::kTooLarge;
    }
    if (length > m_settings.maxHeaderBytes) return Verdict::kTooLarge;
    if (length == w.seen) {
      // Woken without new bytes: the kernel does not honour the low-water mark, so look again later.
      w.quietUntil = Clock::now() + std::chrono::milliseconds(50);
      return Verdict::kWaiting;
    }
    w.seen = length;
    const int lowWater = static_cast<int>(length + 1);
    ::setsockopt(w.fd, SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater);
    return Verdict::kWaiting;
  }

  const PageSettings& m_settings;
  std::function<void(int)> m_ready;
  std::function<void(int)> m_close;
  int m_wake;
  std::mutex m_mutex;
  std::vector<Incoming> m_incoming;
  bool m_stopping = false;
  std::vector<char> m_buffer;
  std::thread m_thread;  // last: it starts once everything else is in place
};

GuardedServer::GuardedServer(const PageSettings& settings) : m_settings(settings) {
  new_task_queue = [this] {
    Start();
    return new InlineQueue([this] { Stop(); });
  };
}

GuardedServer::~GuardedServer() { Stop(); }

void GuardedServer::Start() {
  Stop();
  m_slots = std::make_unique<WorkerSlots>(static_cast<size_t>(m_settings.workers),
                                          static_cast<size_t>(m_settings.maxQueue));
  m_threads = std::make_unique<ConnectionThreads>(static_cast<size_t>(m_settings.workers), std::chrono::seconds(10));
  m_gate = std::make_unique<Gate>(m_settings, [this](int fd) { Admit(fd); }, [this](int fd) { Close(fd); });
}

void GuardedServer::Stop() {
  m_gate.reset();  // first: it hands connections on
  if (m_slots) m_slots->Close();
  m_threads.reset();  // waits for the requests being served
  m_slots.reset();
}

namespace {

// How long, and how many bytes, a connection whose answer went out with its request body still
// arriving is read and dropped before it is closed.
constexpr auto kLingerTime = std::chrono::seconds(2);
constexpr size_t kLingerBytes = 64 << 20;

// Closes the connection's sending side after its answer. When bytes the client sent are still
// unread (a body refused or cut off while it arrived), closing at once would make the kernel reset
// the connection, and the client could lose the answer before reading it; so the rest is read and
// dropped until the client closes, for kLingerTime or kLingerBytes at most.
void FinishSending(int fd) {
  int pending = 0;
  if (::ioctl(fd, FIONREAD, &pending) != 0 || pending <= 0) {
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
  ::shutdown(fd, SHUT_WR);
  const auto deadline = std::chrono::steady_clock::now() + kLingerTime;
  char buffer[16384];
  size_t dropped = 0;
  while (dropped < kLingerBytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    dropped += static_cast<size_t>(n);
  }
}

}  // namespace

bool GuardedServer::process_and_close_socket(socket_t sock) {
  if (!m_gate) {
    ::close(sock);
    return true;
  }
  const uint64_t open = ++m_open;
  m_gate->Add(sock, open > m_settings.maxConnections);
  return true;
}

void GuardedServer::Close(int fd) {
  ::close(fd);
  --m_open;
}

void GuardedServer::Admit(int fd) {
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
  const bool started = m_threads->Run([this, fd] {
    const WorkerSlots::Entry entry = m_slots->Enter();
    if (entry == WorkerSlots::Entry::kRunning || (entry == WorkerSlots::Entry::kInLine && m_slots->AwaitTurn())) {
      Serve(fd);
      m_slots->Release();
      FinishSending(fd);  // holds no worker while it drops what the client still sends
      Close(fd);
    } else {
      Refuse(fd, 503, m_settings.retryAfter);
      Close(fd);
    }
  });
  if (!started) {
    // No thread to be had: the same answer as a full line.
    Refuse(fd, 503, m_settings.retryAfter);
    Close(fd);
  }
}

void GuardedServer::Serve(socket_t sock) {
  ConnectionState state;
  DeadlineStream stream(sock, m_settings, &state, m_slots.get());
  t_connection = &state;
  bool closed = false;
  process_request(stream, true, closed, nullptr);
  t_connection = nullptr;
}

}  // namespace zemra::host::pages
