// The class registry: HKEY_CLASSES_ROOT kept in one text file in the registry-export format
// ("Windows Registry Editor Version 5.00", [HKEY_CLASSES_ROOT\...] sections, @="..." and "Name"="...").
// Key and value names are matched without regard to case, as the system registry does.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/types.h"

namespace zemra::com {

class Registry {
 public:
  // The setting that names the registry file.
  static constexpr const char* kPathSetting = "ZEMRA_REGISTRY";
  // The file in use: ZEMRA_REGISTRY; else, for an installed program, the system registry in its
  // state folder (/var/lib/zemra/registry.reg); else ${XDG_DATA_HOME:-~/.local/share}/zemra/registry.reg.
  static std::string DefaultPath();

  // The limits of the system registry: a key lies at most this many levels below the root, and
  // one key's own name is at most this long. A file beyond them is no registry file.
  static constexpr size_t kMaxKeyDepth = 512;
  static constexpr size_t kMaxKeyNameLength = 255;

  // What the keys and values made from one text may cost (their names, data and bookkeeping):
  // this many bytes per byte of the text, plus a fixed allowance for the parent keys that a file
  // need not list. Deep keys of short names cost far more than their line; this keeps them in bounds.
  static constexpr size_t kMemoryPerTextByte = 16;
  static constexpr size_t kMemoryAllowance = size_t{4} << 20;

  // The setting that bounds the registry file in bytes, and its default: a file larger than that
  // is refused before it is read (kRegistryTooLarge).
  static constexpr const char* kMaxBytesSetting = "ZEMRA_REGISTRY_MAX_BYTES";
  static constexpr long kDefaultMaxBytes = 16L << 20;
  // ZEMRA_REGISTRY_MAX_BYTES as a whole number of bytes; the default when unset or not one.
  static size_t MaxBytes();

  Registry() = default;
  // Copies share the keys until one of them changes: a copy of the kept registry costs no parse.
  // Copies may be used and changed on different threads at once.
  Registry(const Registry& other) noexcept;
  Registry& operator=(const Registry& other) noexcept;
  Registry(Registry&& other) noexcept;
  Registry& operator=(Registry&& other) noexcept;
  ~Registry();

  // Replaces the contents with the text of a registry file; false when the text is not one (also
  // when a key goes past the limits above, or the whole past the memory bound, so that memory
  // stays proportional to the text).
  bool Parse(const std::string& text);
  // Returns the file text, parents before their subkeys.
  std::string Serialize() const;

  // Creates a key and its parents. Paths are relative to HKEY_CLASSES_ROOT, separated by "\".
  void CreateKey(const std::string& key);
  // Sets a value, creating the key; an empty name is the key's default value (@).
  void SetValue(const std::string& key, const std::string& name, const std::string& value);
  // Returns a value, or nothing when the key or value is absent.
  std::optional<std::string> GetValue(const std::string& key, const std::string& name = "") const;
  bool KeyExists(const std::string& key) const;
  // Removes a key with all its subkeys; false when it did not exist.
  bool DeleteTree(const std::string& key);
  // Returns the names of the direct subkeys of a key.
  std::vector<std::string> SubKeys(const std::string& key) const;

 private:
  struct Value {
    std::string name;
    std::string data;
  };
  struct Key {
    std::string path;                    // as first written
    std::map<std::string, Value> values;  // by lower-case name
  };
  using KeyMap = std::map<std::string, Key>;  // by lower-case path
  // CreateKey and SetValue; each returns what it added, in bytes, as Parse counts them.
  size_t AddKey(const std::string& key);
  size_t AddValue(const std::string& key, const std::string& name, const std::string& value);
  // The keys with the number of Registry objects that hold them.
  struct SharedKeys;
  // The keys for reading (an empty map when there are none).
  const KeyMap& Keys() const;
  // The keys for changing: copied first while another Registry holds them, so that copies stay
  // independent and keys held by another thread are never written.
  KeyMap& MutableKeys();
  // Lets go of the keys, freeing them when no other Registry holds them.
  void Release() noexcept;

  SharedKeys* m_keys = nullptr;  // null: no keys
};

// LoadRegistry's answers for a file larger than Registry::MaxBytes() (the system's "file too
// large") and for a path that names no regular file, such as a folder, a FIFO or a device.
constexpr HRESULT kRegistryTooLarge = static_cast<HRESULT>(0x800700DF);
constexpr HRESULT kRegistryNotAFile = static_cast<HRESULT>(0x800700DE);

// Why the registry file at path cannot be used, in a sentence for a person; "" for an HRESULT that
// is no reading failure of the file.
std::string DescribeRegistryFailure(HRESULT hr, const std::string& path);

// Reads the registry file at `path` (a missing file is an empty registry) under a shared lock.
// Refuses a path that names no regular file at once, without waiting on it (kRegistryNotAFile),
// and a file larger than Registry::MaxBytes() (kRegistryTooLarge).
// The last file parsed is kept: while the file at `path` has the same device, inode, size and
// modification and change times (to the nanosecond), the kept registry is returned without reading
// it again, so a replacement by rename and a rewrite in place are both seen at the next call.
// Safe to call from many threads at once.
HRESULT LoadRegistry(Registry* out, const std::string& path = Registry::DefaultPath());

// How many times this process has read and parsed a registry file in LoadRegistry; for tests.
uint64_t RegistryFileParseCount();

// Applies `change` to the registry file under an exclusive lock and replaces the file atomically, so
// concurrent writers never lose each other's entries. Returns the failure as an HRESULT made from the
// system error (0x80070005 when access is denied).
HRESULT UpdateRegistry(const std::function<void(Registry&)>& change,
                       const std::string& path = Registry::DefaultPath());

// When the file at `path` exists but is no registry file (or is larger than Registry::MaxBytes()),
// renames it to path + ".broken-" + the
// UTC time (YYYYMMDD-HHMMSS, with "-N" added when that name is taken) under the writers' lock, so
// that the next update starts a new registry, and stores the new name in *keptAs. Leaves a
// readable or missing file alone (*keptAs empty), and never renames what is no regular file
// (kRegistryNotAFile). Returns S_OK or the failure as an HRESULT.
HRESULT SetAsideUnreadableRegistry(const std::string& path, std::string* keptAs);

// Makes every missing folder on the way to `file`; returns 0 or the errno of the failure.
int MakeParentFolders(const std::string& file);

// HRESULT for a system errno value, as the Windows error of the same meaning would give.
HRESULT HResultFromErrno(int err);

}  // namespace zemra::com
