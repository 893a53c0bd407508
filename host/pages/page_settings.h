// What `zemra serve` tells its pages, and every limit of the page host in one table: its option, its
// environment variable (ZEMRA_SERVE_*), its default and its bounds. The README's table mirrors this one.
#pragma once

#include <cstdint>
#include <string>

namespace zemra::host::pages {

struct PageSettings {
  std::string uploadDir;      // absolute folder that the upload page saves into
  uint64_t maxBody;           // largest request body accepted, in bytes
  uint64_t maxHeaderBytes;    // request line and header lines together, in bytes
  uint64_t maxHeaders;        // header lines of one request
  uint64_t headerTimeout;     // seconds from the connection's accept to the end of its headers
  uint64_t bodyTimeout;       // seconds a body may take before the minimum rate counts
  uint64_t bodyMinRate;       // bytes a second a body must keep over each rate window after bodyTimeout (0: none)
  uint64_t bodyRateWindow;    // seconds over which the body's rate is measured, the newest ones only
  uint64_t sendTimeout;       // seconds one write of a response may wait for the client
  uint64_t maxParts;          // parts of one multipart body
  uint64_t workers;           // requests served at once; further ones wait for a worker
  uint64_t maxQueue;          // requests with their headers in that wait for a worker; more get 503
  uint64_t maxConnections;    // connections open at once; held below the descriptor limit at start
  uint64_t reservedFiles;     // descriptors kept back from connections for files, databases and spool
  uint64_t maxHeaderConnections;  // connections still sending their headers, from all clients
  uint64_t maxHeaderConnectionsPerAddress;  // the same, from one client address
  uint64_t retryAfter;        // seconds a 503 for a busy server asks the client to wait
  uint64_t shownValueLength;  // characters of a form value that the result page shows
  uint64_t maxPartHeader;     // bytes of one part's header block in a multipart body
  uint64_t maxFields;         // fields of one form body, and of one query string
  uint64_t maxFormBytes;      // largest body that Request.Form reads
  uint64_t maxSessions;       // live sessions of the script pages at most
  uint64_t sessionRate;       // new sessions a minute that one client address may start (0: no limit)

  // Every limit at its default from kPageLimits; no upload folder.
  PageSettings();
};

enum class LimitKind { kBytes, kCount, kSeconds };

struct PageLimit {
  const char* option;       // "--max-body"
  const char* environment;  // "ZEMRA_SERVE_MAX_BODY"
  LimitKind kind;
  uint64_t PageSettings::*field;
  uint64_t byDefault;
  uint64_t least;
  uint64_t most;
};

// Largest body a page can take: the component's sizes and positions are 32-bit.
constexpr uint64_t kLargestBody = 2147483647;

// clang-format off
inline constexpr PageLimit kPageLimits[] = {
  {"--max-body",         "ZEMRA_SERVE_MAX_BODY",         LimitKind::kBytes,   &PageSettings::maxBody,          uint64_t(1) << 30, 0, kLargestBody},
  {"--max-header-bytes", "ZEMRA_SERVE_MAX_HEADER_BYTES", LimitKind::kBytes,   &PageSettings::maxHeaderBytes,   64 << 10,          1024, 16 << 20},
  {"--max-headers",      "ZEMRA_SERVE_MAX_HEADERS",      LimitKind::kCount,   &PageSettings::maxHeaders,       100,               1, 100000},
  {"--header-timeout",   "ZEMRA_SERVE_HEADER_TIMEOUT",   LimitKind::kSeconds, &PageSettings::headerTimeout,    20,                1, 3600},
  {"--body-timeout",     "ZEMRA_SERVE_BODY_TIMEOUT",     LimitKind::kSeconds, &PageSettings::bodyTimeout,      20,                1, 3600},
  {"--body-min-rate",    "ZEMRA_SERVE_BODY_MIN_RATE",    LimitKind::kBytes,   &PageSettings::bodyMinRate,      1024,              0, uint64_t(1) << 30},
  {"--body-rate-window", "ZEMRA_SERVE_BODY_RATE_WINDOW", LimitKind::kSeconds, &PageSettings::bodyRateWindow,   10,                1, 3600},
  {"--send-timeout",     "ZEMRA_SERVE_SEND_TIMEOUT",     LimitKind::kSeconds, &PageSettings::sendTimeout,      20,                1, 3600},
  {"--max-parts",        "ZEMRA_SERVE_MAX_PARTS",        LimitKind::kCount,   &PageSettings::maxParts,         1000,              1, 10000000},
  {"--workers",          "ZEMRA_SERVE_WORKERS",          LimitKind::kCount,   &PageSettings::workers,          64,                1, 4096},
  {"--max-queue",        "ZEMRA_SERVE_MAX_QUEUE",        LimitKind::kCount,   &PageSettings::maxQueue,         256,               0, 100000},
  {"--max-connections",  "ZEMRA_SERVE_MAX_CONNECTIONS",  LimitKind::kCount,   &PageSettings::maxConnections,   2048,              16, 1000000},
  {"--reserved-files",   "ZEMRA_SERVE_RESERVED_FILES",   LimitKind::kCount,   &PageSettings::reservedFiles,    256,               16, 100000},
  {"--max-header-connections", "ZEMRA_SERVE_MAX_HEADER_CONNECTIONS", LimitKind::kCount, &PageSettings::maxHeaderConnections, 512, 1, 1000000},
  {"--max-header-connections-per-address", "ZEMRA_SERVE_MAX_HEADER_CONNECTIONS_PER_ADDRESS", LimitKind::kCount,
                                                         &PageSettings::maxHeaderConnectionsPerAddress, 32, 1, 1000000},
  {"--retry-after",      "ZEMRA_SERVE_RETRY_AFTER",      LimitKind::kSeconds, &PageSettings::retryAfter,       5,                 1, 3600},
  {"--shown-value",      "ZEMRA_SERVE_SHOWN_VALUE",      LimitKind::kCount,   &PageSettings::shownValueLength, 200,               1, 1 << 20},
  {"--max-part-header",  "ZEMRA_SERVE_MAX_PART_HEADER",  LimitKind::kBytes,   &PageSettings::maxPartHeader,    64 << 10,          1024, 16 << 20},
  {"--max-fields",       "ZEMRA_SERVE_MAX_FIELDS",       LimitKind::kCount,   &PageSettings::maxFields,        10000,             1, 10000000},
  {"--max-form",         "ZEMRA_SERVE_MAX_FORM",         LimitKind::kBytes,   &PageSettings::maxFormBytes,     4 << 20,           0, kLargestBody},
  // Sessions: a full table evicts the sessions no request came back to first.
  {"--max-sessions",     "ZEMRA_SERVE_MAX_SESSIONS",     LimitKind::kCount,   &PageSettings::maxSessions,      10000,             1, 10000000},
  {"--session-rate",     "ZEMRA_SERVE_SESSION_RATE",     LimitKind::kCount,   &PageSettings::sessionRate,      60,                0, 1000000},
};
// clang-format on

inline PageSettings::PageSettings() {
  for (const PageLimit& limit : kPageLimits) this->*limit.field = limit.byDefault;
}

// Returns the limit of `option`, or null when no limit has it.
const PageLimit* FindPageLimit(const std::string& option);

// Sets the limit from `text` ("1048576", "512K", "100M", "1G" for bytes; a plain number otherwise).
// Returns false with a one-line reason in *error when the text is no such number or out of bounds.
bool SetPageLimit(const PageLimit& limit, const std::string& text, PageSettings* settings, std::string* error);

// Applies every ZEMRA_SERVE_* variable that is set; false with the reason of the first bad one.
bool SetPageLimitsFromEnvironment(PageSettings* settings, std::string* error);

}  // namespace zemra::host::pages
