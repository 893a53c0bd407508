// Date and Message-ID of each message. The date is written by hand rather than with strftime, whose
// day and month names follow the process's locale while a mail's must be English.
#include "mail/message_stamp.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include "platform/net/tcp_connection.h"

namespace zemra::mail {

namespace {

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// localtime and gmtime share one static result; calls from several threads take turns.
std::mutex g_timeLock;

// Returns the minutes by which local time is ahead of UTC at the broken-down times given.
long OffsetMinutes(const std::tm& local, const std::tm& utc) {
  int dayDifference = local.tm_yday - utc.tm_yday;
  if (local.tm_year != utc.tm_year) dayDifference = local.tm_year > utc.tm_year ? 1 : -1;
  return dayDifference * 1440L + (local.tm_hour - utc.tm_hour) * 60L + (local.tm_min - utc.tm_min);
}

}  // namespace

std::string MailDate(std::time_t when) {
  std::tm local{}, utc{};
  {
    std::lock_guard<std::mutex> hold(g_timeLock);
    local = *std::localtime(&when);
    utc = *std::gmtime(&when);
  }
  const long offset = OffsetMinutes(local, utc);
  const long magnitude = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[local.tm_wday % 7],
                local.tm_mday, kMonths[local.tm_mon % 12], local.tm_year + 1900, local.tm_hour, local.tm_min,
                local.tm_sec % 60, offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
  return text;
}

const std::string& MailQualifiedHostName() {
  static const std::string name = net::FullyQualifiedHostName();
  return name;
}

const std::string& MailHostName() {
  static const std::string name = [] {
    if (!MailQualifiedHostName().empty()) return MailQualifiedHostName();
    const std::string plain = net::LocalHostName();
    return plain.empty() ? std::string("localhost") : plain;
  }();
  return name;
}

MessageStamp NewMessageStamp() {
  static std::atomic<unsigned long> counter{0};
  // The time, a count within the process and random bits: unique across processes and hosts alike.
  static const unsigned long long processPart = [] {
    std::random_device source;
    return (static_cast<unsigned long long>(source()) << 32) ^ source();
  }();
  const auto now = std::chrono::system_clock::now();
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
  char unique[96];
  std::snprintf(unique, sizeof unique, "%llx.%lx.%016llx", static_cast<unsigned long long>(micros),
                counter.fetch_add(1) + 1, processPart);
  return {MailDate(std::chrono::system_clock::to_time_t(now)),
          std::string("<") + unique + "@" + MailHostName() + ">"};
}

}  // namespace zemra::mail
