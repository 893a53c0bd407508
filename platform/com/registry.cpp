// Registry file reading and writing, with a lock file beside it.
#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <limits>
#include <mutex>
#include <sstream>

#include "platform/com/install_place.h"
#include "platform/settings/setting_reader.h"

namespace zemra::com {

using zemra::settings::IntegerSetting;
using zemra::settings::PathSetting;
using zemra::settings::RawSetting;
using zemra::settings::Setting;

namespace {

// Keeps registry keys in one flat map from lower-case path to key, and moves that map to and from
// a text file. Reading goes through ReadFile and Parse; writing goes through Serialize into a
// temporary file that is renamed over the old one. Writers hold an exclusive lock from before the
// read until after the rename, so each change starts from the result of the one before. A missing
// or empty file counts as an empty registry, while malformed text is an error and is left in place
// until it is set aside.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
constexpr const char* kRoot = "HKEY_CLASSES_ROOT";

// Changes the letters A to Z alone, whatever the locale, and one byte for one byte. The result is
// as long as the input, which SubKeys relies on when it cuts the stored spelling at an offset
// measured in the lower-case path.
std::string Lower(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// ReadQuoted undoes this. The value C:\a "b" is written as C:\\a \"b\".
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Reads a quoted string starting at line[pos] (which must be '"'); advances pos past the closing quote.
bool ReadQuoted(const std::string& line, size_t* pos, std::string* out) {
  if (*pos >= line.size() || line[*pos] != '"') return false;
  out->clear();
  for (size_t i = *pos + 1; i < line.size(); ++i) {
    // The character after a backslash is taken as it stands, so an escaped quote does not end the
    // string.
    if (line[i] == '\\' && i + 1 < line.size()) {
      out->push_back(line[++i]);
    } else if (line[i] == '"') {
      *pos = i + 1;
      return true;
    } else {
      out->push_back(line[i]);
    }
  }
  // The line ended before a closing quote, as in a file cut off in the middle of a value. *pos
  // keeps its old value.
  return false;
}

// True for a key path (below the root) that the system registry could hold: at most kMaxKeyDepth
// names, none longer than kMaxKeyNameLength. Every level becomes a key of its own, so an
// unbounded depth would cost memory quadratic in the length of one line.
bool WithinKeyLimits(const std::string& path) {
  if (path.empty()) return true;
  size_t depth = 0;
  size_t start = 0;
  while (true) {
    size_t next = path.find('\\', start);
    size_t length = (next == std::string::npos ? path.size() : next) - start;
    // A name of 255 bytes passes and one of 256 fails; likewise 512 levels pass and the 513th
    // fails. Counting stops at the first breach, so a very long path is not walked to its end.
    if (length > Registry::kMaxKeyNameLength || ++depth > Registry::kMaxKeyDepth)
      return false;
    if (next == std::string::npos) return true;
    start = next + 1;
  }
}

// Creates a folder at each slash, so the part after the last slash is left alone: "/a/b/c.reg"
// makes "/a" and "/a/b". Starting at index 1 skips the leading slash of an absolute path.
int MakeParentFoldersImpl(const std::string& file) {
  for (size_t i = 1; i < file.size(); ++i) {
    if (file[i] != '/') continue;
    std::string dir = file.substr(0, i);
    // EEXIST counts as success, which also covers another process making the same folder at the
    // same moment.
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// S_OK when path names a regular file (*exists, its status in *st when asked) or nothing
// (!*exists); kRegistryNotAFile when it names anything else, which is then neither locked beside,
// read nor renamed.
HRESULT FindRegistryFile(const std::string& path, bool* exists, struct stat* found = nullptr) {
  struct stat own;
  struct stat& st = found != nullptr ? *found : own;
  *exists = false;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? S_OK : HResultFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return kRegistryNotAFile;
  *exists = true;
  return S_OK;
}

// Reads the whole registry file into *out (empty for a missing file). The open does not wait (a
// FIFO put in the file's place would hold the open and every read), and the file must be regular
// and at most MaxBytes() long before its first byte is read; a file that grows past that while it
// is read is refused too. *status, when asked, receives the status of the file that was read, taken
// before its first byte (all zero for a missing file).
HRESULT ReadRegistryFile(const std::string& path, std::string* out, struct stat* status = nullptr) {
  out->clear();
  struct stat own{};
  struct stat& st = status != nullptr ? *status : own;
  st = {};
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno == ENOENT ? S_OK : HResultFromErrno(errno);
  const size_t limit = Registry::MaxBytes();
  HRESULT hr = S_OK;
  if (fstat(fd, &st) != 0) {
    hr = HResultFromErrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    hr = kRegistryNotAFile;
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    hr = kRegistryTooLarge;
  } else {
    out->reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        hr = HResultFromErrno(errno);
        break;
      }
      if (n == 0) break;
      if (out->size() + static_cast<size_t>(n) > limit) {
        hr = kRegistryTooLarge;
        break;
      }
      out->append(buf, static_cast<size_t>(n));
    }
  }
  close(fd);
  if (FAILED(hr)) out->clear();
  return hr;
}

// What one new key or value costs beyond its texts: its map node with the tree's links.
constexpr size_t kNodeCost = 4 * sizeof(void*);
constexpr size_t kKeyCost = sizeof(std::pair<const std::string, int>) + 3 * sizeof(std::string) + kNodeCost;
constexpr size_t kValueCost = sizeof(std::pair<const std::string, int>) + 2 * sizeof(std::string) + kNodeCost;

// Holds a lock on "<registry>.lock" for as long as it lives.
class FileLock {
 public:
  // The lock sits on a file of its own because an update replaces the registry file by rename; a
  // lock on the registry itself would stay with the old file, and later writers would not meet it.
  // The constructor waits until the lock is granted, and callers learn of a failure through
  // Error().
  FileLock(const std::string& registryPath, int operation) {
    std::string lockPath = registryPath + ".lock";
    m_fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0) {
      m_error = errno;
      return;
    }
    while (flock(m_fd, operation) != 0) {
      // A signal can interrupt the wait, so EINTR tries again.
      if (errno != EINTR) {
        m_error = errno;
        return;
      }
    }
  }
  ~FileLock() {
    if (m_fd >= 0) close(m_fd);  // closing drops the lock
  }
  int Error() const { return m_error; }

 private:
  int m_fd = -1;
  int m_error = 0;
};

// What tells one version of a registry file from another without reading it: a replacement by
// rename has another inode, a rewrite in place a new modification and change time or size.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileVersion Of(const struct stat& st) {
    return FileVersion{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
  }
  bool operator==(const FileVersion& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

// The registry last parsed by LoadRegistry, with the file and version it came from. One entry: a
// process uses one registry file, and a test that moves between files only re-reads.
struct ParsedFile {
  std::string path;
  FileVersion version;
  Registry registry;
};

std::mutex g_parsedMutex;
ParsedFile* g_parsed = nullptr;  // guarded by g_parsedMutex; never freed, as hosts may load at exit
std::atomic<uint64_t> g_parseCount{0};

// Copies the kept registry into *out when it came from this version of path.
bool FindParsed(const std::string& path, const FileVersion& version, Registry* out) {
  std::lock_guard<std::mutex> lock(g_parsedMutex);
  if (g_parsed == nullptr || !(g_parsed->version == version) || g_parsed->path != path) return false;
  *out = g_parsed->registry;  // shares the keys: no copy until one side changes
  return true;
}

void KeepParsed(const std::string& path, const FileVersion& version, const Registry& registry) {
  std::lock_guard<std::mutex> lock(g_parsedMutex);
  if (g_parsed == nullptr) g_parsed = new ParsedFile;
  g_parsed->path = path;
  g_parsed->version = version;
  g_parsed->registry = registry;
}

}  // namespace

std::string Registry::DefaultPath() {
  if (std::optional<std::string> path = Setting(kPathSetting)) return *path;
  // An installed program shares one registry with every user and the service, kept by the package.
  if (auto place = RunningInstallPlace()) return place->stateDir + "/registry.reg";
  // HOME is the system's own and taken as it stands: set to nothing it is the root.
  const std::string base = PathSetting({"XDG_DATA_HOME"}, RawSetting("HOME").value_or(".") + "/.local/share");
  return base + "/zemra/registry.reg";
}

size_t Registry::MaxBytes() {
  return static_cast<size_t>(
      IntegerSetting(kMaxBytesSetting, 1, std::numeric_limits<long>::max(), kDefaultMaxBytes));
}

struct Registry::SharedKeys {
  KeyMap keys;
  std::atomic<long> holders{1};
};

Registry::Registry(const Registry& other) noexcept : m_keys(other.m_keys) {
  if (m_keys != nullptr) m_keys->holders.fetch_add(1, std::memory_order_relaxed);
}

Registry& Registry::operator=(const Registry& other) noexcept {
  if (other.m_keys != nullptr) other.m_keys->holders.fetch_add(1, std::memory_order_relaxed);
  Release();
  m_keys = other.m_keys;
  return *this;
}

Registry::Registry(Registry&& other) noexcept : m_keys(other.m_keys) { other.m_keys = nullptr; }

Registry& Registry::operator=(Registry&& other) noexcept {
  if (this != &other) {
    Release();
    m_keys = other.m_keys;
    other.m_keys = nullptr;
  }
  return *this;
}

Registry::~Registry() { Release(); }

void Registry::Release() noexcept {
  // The last holder to let go sees every other holder's reads done (acquire) before it frees.
  if (m_keys != nullptr && m_keys->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m_keys;
  m_keys = nullptr;
}

const Registry::KeyMap& Registry::Keys() const {
  static const KeyMap kEmpty;
  return m_keys != nullptr ? m_keys->keys : kEmpty;
}

Registry::KeyMap& Registry::MutableKeys() {
  if (m_keys == nullptr) {
    m_keys = new SharedKeys;
  } else if (m_keys->holders.load(std::memory_order_acquire) != 1) {
    // Held by another copy: this registry takes keys of its own. Seen as the sole holder (with
    // acquire), every copy that let go has finished reading before the keys are written.
    SharedKeys* own = new SharedKeys{m_keys->keys};
    Release();
    m_keys = own;
  }
  return m_keys->keys;
}

bool Registry::Parse(const std::string& text) {
  Release();
  const size_t budget = kMemoryAllowance + kMemoryPerTextByte * text.size();
  size_t spent = 0;
  std::istringstream in(text);
  std::string line;
  std::string current;
  bool sawHeader = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (!sawHeader) {
      if (line != kHeader) return false;
      sawHeader = true;
      continue;
    }
    if (line.front() == '[' && line.back() == ']') {
      std::string path = line.substr(1, line.size() - 2);
      std::string root = kRoot;
      if (Lower(path.substr(0, root.size())) != Lower(root)) return false;
      if (path.size() > root.size() && path[root.size()] != '\\') return false;
      path = path.size() > root.size() ? path.substr(root.size() + 1) : "";
      if (!WithinKeyLimits(path)) return false;
      current = path;
      spent += AddKey(current);
      if (spent > budget) return false;
      continue;
    }
    std::string name;
    size_t pos = 0;
    if (line[0] == '@') {
      pos = 1;
    } else if (!ReadQuoted(line, &pos, &name)) {
      return false;
    }
    if (pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    std::string data;
    if (!ReadQuoted(line, &pos, &data)) return false;
    spent += AddValue(current, name, data);
    if (spent > budget) return false;
  }
  return sawHeader || text.empty();
}

std::string Registry::Serialize() const {
  std::string out = std::string(kHeader) + "\r\n";
  for (const auto& [lower, key] : Keys()) {
    if (key.path.empty()) continue;
    out += "\r\n[" + std::string(kRoot) + "\\" + key.path + "]\r\n";
    auto def = key.values.find("");
    if (def != key.values.end()) out += "@=\"" + Escape(def->second.data) + "\"\r\n";
    for (const auto& [lname, value] : key.values) {
      if (lname.empty()) continue;
      out += "\"" + Escape(value.name) + "\"=\"" + Escape(value.data) + "\"\r\n";
    }
  }
  return out;
}

void Registry::CreateKey(const std::string& key) { AddKey(key); }

size_t Registry::AddKey(const std::string& key) {
  KeyMap& keys = MutableKeys();
  size_t added = 0;
  size_t pos = 0;
  while (true) {
    size_t next = key.find('\\', pos);
    std::string prefix = next == std::string::npos ? key : key.substr(0, next);
    auto it = keys.find(Lower(prefix));
    if (it == keys.end()) {
      keys[Lower(prefix)].path = prefix;
      added += kKeyCost + 2 * prefix.size();  // the lower-case path and the path as written
    }
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return added;
}

void Registry::SetValue(const std::string& key, const std::string& name, const std::string& value) {
  AddValue(key, name, value);
}

size_t Registry::AddValue(const std::string& key, const std::string& name, const std::string& value) {
  size_t added = AddKey(key);
  Value& v = MutableKeys()[Lower(key)].values[Lower(name)];
  v.name = name;
  v.data = value;
  // A value written again is counted again: the count stays an upper bound, as the budget needs.
  return added + kValueCost + 2 * name.size() + value.size();
}

std::optional<std::string> Registry::GetValue(const std::string& key, const std::string& name) const {
  const KeyMap& keys = Keys();
  auto k = keys.find(Lower(key));
  if (k == keys.end()) return std::nullopt;
  auto v = k->second.values.find(Lower(name));
  if (v == k->second.values.end()) return std::nullopt;
  return v->second.data;
}

bool Registry::KeyExists(const std::string& key) const { return Keys().count(Lower(key)) != 0; }

bool Registry::DeleteTree(const std::string& key) {
  if (!KeyExists(key)) return false;  // a subkey implies its key: nothing to copy or erase
  KeyMap& keys = MutableKeys();
  std::string lower = Lower(key);
  bool found = false;
  for (auto it = keys.begin(); it != keys.end();) {
    const std::string& k = it->first;
    if (k == lower || (k.size() > lower.size() && k.compare(0, lower.size(), lower) == 0 && k[lower.size()] == '\\')) {
      it = keys.erase(it);
      found = true;
    } else {
      ++it;
    }
  }
  return found;
}

std::vector<std::string> Registry::SubKeys(const std::string& key) const {
  std::vector<std::string> out;
  std::string prefix = Lower(key) + "\\";
  for (const auto& [lower, k] : Keys()) {
    if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0 &&
        lower.find('\\', prefix.size()) == std::string::npos)
      out.push_back(k.path.substr(prefix.size()));
  }
  return out;
}

int MakeParentFolders(const std::string& file) { return MakeParentFoldersImpl(file); }

// Windows error codes go into the low 16 bits, so ENOENT gives 0x80070002. An errno without a case
// here, such as EEXIST, becomes E_FAIL.
HRESULT HResultFromErrno(int err) {
  auto fromWin32 = [](uint32_t code) { return static_cast<HRESULT>(0x80070000u | code); };
  switch (err) {
    case 0: return S_OK;
    case EACCES:
    case EPERM:
    case EROFS: return E_ACCESSDENIED;
    case ENOENT: return fromWin32(2);
    case ENOTDIR: return fromWin32(3);
    case ENOSPC: return fromWin32(112);
    case ENOMEM: return E_OUTOFMEMORY;
    default: return E_FAIL;
  }
}

std::string DescribeRegistryFailure(HRESULT hr, const std::string& path) {
  if (hr == kRegistryTooLarge)
    return "the registry " + path + " is larger than " + std::to_string(Registry::MaxBytes()) +
           " bytes (" + Registry::kMaxBytesSetting + ")";
  if (hr == kRegistryNotAFile) return "the registry " + path + " is no regular file";
  if (hr == REGDB_E_READREGDB) return "the registry " + path + " is no registry file";
  return "";
}

HRESULT LoadRegistry(Registry* out, const std::string& path) {
  if (out == nullptr) return E_POINTER;
  *out = Registry();
  bool exists = false;
  struct stat found;
  if (HRESULT hr = FindRegistryFile(path, &exists, &found); FAILED(hr) || !exists) return hr;
  // A file that has grown past a lowered bound is refused by the read below, as it always was.
  if (static_cast<unsigned long long>(found.st_size) <= Registry::MaxBytes() &&
      FindParsed(path, FileVersion::Of(found), out))
    return S_OK;
  std::string text;
  struct stat readStatus;
  {
    FileLock lock(path, LOCK_SH);
    // A reader that may not create the lock file still reads: writers replace the file atomically.
    if (HRESULT hr = ReadRegistryFile(path, &text, &readStatus); FAILED(hr)) return hr;
  }
  g_parseCount.fetch_add(1, std::memory_order_relaxed);
  Registry parsed;
  if (!parsed.Parse(text)) return REGDB_E_READREGDB;
  // Kept under the version taken before the read: a change made while it was read differs from it.
  if (readStatus.st_ino != 0) KeepParsed(path, FileVersion::Of(readStatus), parsed);
  *out = std::move(parsed);
  return S_OK;
}

uint64_t RegistryFileParseCount() { return g_parseCount.load(std::memory_order_relaxed); }

HRESULT SetAsideUnreadableRegistry(const std::string& path, std::string* keptAs) {
  if (keptAs == nullptr) return E_POINTER;
  keptAs->clear();
  bool exists = false;
  if (HRESULT hr = FindRegistryFile(path, &exists); FAILED(hr) || !exists) return hr;
  FileLock lock(path, LOCK_EX);
  if (lock.Error() != 0) return HResultFromErrno(lock.Error());
  std::string text;
  HRESULT read = ReadRegistryFile(path, &text);
  if (FAILED(read) && read != kRegistryTooLarge) return read;
  Registry registry;
  if (SUCCEEDED(read) && registry.Parse(text)) return S_OK;

  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
  const std::string base = path + ".broken-" + stamp;
  for (int n = 0; n < 1000; ++n) {
    std::string name = n == 0 ? base : base + "-" + std::to_string(n);
    // link() never replaces an existing file: an older broken copy is never lost.
    if (link(path.c_str(), name.c_str()) == 0) {
      if (unlink(path.c_str()) != 0) {
        int err = errno;
        unlink(name.c_str());
        return HResultFromErrno(err);
      }
      *keptAs = name;
      return S_OK;
    }
    if (errno != EEXIST) return HResultFromErrno(errno);
  }
  return HResultFromErrno(EEXIST);
}

HRESULT UpdateRegistry(const std::function<void(Registry&)>& change, const std::string& path) {
  bool exists = false;
  if (HRESULT hr = FindRegistryFile(path, &exists); FAILED(hr)) return hr;
  if (int err = MakeParentFolders(path); err != 0) return HResultFromErrno(err);
  FileLock lock(path, LOCK_EX);
  if (lock.Error() != 0) return HResultFromErrno(lock.Error());
  std::string text;
  if (HRESULT hr = ReadRegistryFile(path, &text); FAILED(hr)) return hr;
  Registry registry;
  if (!registry.Parse(text)) return REGDB_E_READREGDB;
  change(registry);
  std::string updated = registry.Serialize();

  std::string temp = path + ".tmp." + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return HResultFromErrno(errno);
  size_t done = 0;
  while (done < updated.size()) {
    ssize_t n = write(fd, updated.data() + done, updated.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      unlink(temp.c_str());
      return HResultFromErrno(err);
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0 || close(fd) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return HResultFromErrno(err);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    unlink(temp.c_str());
    return HResultFromErrno(err);
  }
  return S_OK;
}

}  // namespace zemra::com
