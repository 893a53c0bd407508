// The registry file: its text form, key operations, and concurrent writers losing nothing.
#include "platform/com/registry.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace zemra::com {

// Exercises the registry first in memory and then through real files. The memory tests build keys
// or text directly and check round trips, deletion and refused input. The file tests each work in
// a fresh folder under /tmp and remove it at the end, so they do not touch the user's registry.
// The last one starts several processes, because the locking it checks must hold between
// processes.
TEST(Registry, RoundTripsTheExportFormat) {
  Registry r;
  r.SetValue("ZEMRA.Export.1", "", "Export Class");
  r.SetValue("CLSID\\{1}\\InprocServer32", "ThreadingModel", "Apartment");
  // Holds both characters that need escaping, a backslash and quotes, so the comparison after
  // parsing covers Escape and ReadQuoted together.
  r.SetValue("CLSID\\{1}\\InprocServer32", "", "C:\\path \"q\"");
  std::string text = r.Serialize();
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\ZEMRA.Export.1]\r\n@=\"Export Class\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"ThreadingModel\"=\"Apartment\""), std::string::npos);
  Registry back;
  ASSERT_TRUE(back.Parse(text));
  // The path is given in another case than it was written, and the value name is left out, which
  // asks for the default value.
  EXPECT_EQ(back.GetValue("clsid\\{1}\\inprocserver32"), "C:\\path \"q\"");
  EXPECT_EQ(back.GetValue("CLSID\\{1}\\InprocServer32", "threadingmodel"), "Apartment");
  // CLSID was not set by itself; it exists as the parent of the longer path.
  EXPECT_TRUE(back.KeyExists("CLSID"));
}

TEST(Registry, DeleteTreeTakesSubkeysOnly) {
  Registry r;
  // Sets a value two levels down, so {A} itself exists merely as a parent when it is deleted.
  r.SetValue("CLSID\\{A}\\Programmable", "", "");
  r.SetValue("CLSID\\{AB}", "", "other");
  EXPECT_TRUE(r.DeleteTree("CLSID\\{A}"));
  EXPECT_FALSE(r.KeyExists("CLSID\\{A}\\Programmable"));
  EXPECT_TRUE(r.KeyExists("CLSID\\{AB}"));
  EXPECT_TRUE(r.KeyExists("CLSID"));
  // The first call already removed the key, so a second one reports that nothing was found.
  EXPECT_FALSE(r.DeleteTree("CLSID\\{A}"));
}

TEST(Registry, RefusesTextThatIsNotARegistryFile) {
  Registry r;
  EXPECT_FALSE(r.Parse("hello\n"));
  // The header is right here, so the refusal comes from the foreign root name.
  EXPECT_FALSE(r.Parse("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\x]\n"));
}

// Each level of a key is a key of its own: a file nested far deeper than the system registry allows
// is refused instead of growing memory with the square of its length.
TEST(Registry, RefusesKeysPastTheLimitsOfTheSystemRegistry) {
  // Builds a file with one section of `depth` levels, each name made of `nameLength` letters k;
  // depth 2 and length 3 give [HKEY_CLASSES_ROOT\kkk\kkk].
  auto file = [](size_t depth, size_t nameLength) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT";
    for (size_t i = 0; i < depth; ++i) text += "\\" + std::string(nameLength, 'k');
    return text + "]\r\n@=\"v\"\r\n";
  };
  Registry r;
  EXPECT_TRUE(r.Parse(file(Registry::kMaxKeyDepth, 3)));
  EXPECT_TRUE(r.Parse(file(2, Registry::kMaxKeyNameLength)));
  EXPECT_FALSE(r.Parse(file(Registry::kMaxKeyDepth + 1, 3)));
  EXPECT_FALSE(r.Parse(file(2, Registry::kMaxKeyNameLength + 1)));
  // Level n of this path is 2n - 1 bytes long, so storing all 200000 levels would take 200000
  // squared, or 40 billion, bytes of path text from a line of about 400 KB.
  EXPECT_FALSE(r.Parse(file(200000, 1)));
  EXPECT_FALSE(r.Parse("Windows Registry Editor Version 5.00\r\n[HKEY_CLASSES_ROOTX\\a]\r\n"));
}

// Lines of keys far below the root with one-letter names: each line makes hundreds of keys, each
// holding its whole path. A few fit the fixed allowance; a file of them is refused, where it used to
// take about a thousand times its size.
TEST(Registry, RefusesFilesWhoseKeysWouldCostFarMoreThanTheirText) {
  auto file = [](size_t lines, size_t depth) {
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
    for (size_t i = 0; i < lines; ++i) {
      text += "[HKEY_CLASSES_ROOT\\k" + std::to_string(i);
      for (size_t d = 1; d < depth; ++d) text += "\\a";
      text += "]\r\n";
    }
    return text;
  };
  // What the register command writes: every key on its own line, with a few values.
  auto registered = [](size_t classes) {
    Registry r;
    for (size_t i = 0; i < classes; ++i) {
      const std::string key = "CLSID\\{" + std::to_string(100000 + i) + "-0000-0000-0000-000000000000}";
      r.SetValue(key, "", "Class " + std::to_string(i));
      r.SetValue(key + "\\InprocServer32", "", "/usr/lib/zemra/lib" + std::to_string(i) + ".so");
      r.SetValue(key + "\\InprocServer32", "ThreadingModel", "Both");
      r.SetValue(key + "\\ProgID", "", "Z.C" + std::to_string(i) + ".1");
      r.SetValue("Z.C" + std::to_string(i) + ".1\\CLSID", "", key.substr(6));
    }
    return r.Serialize();
  };
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {file(2, Registry::kMaxKeyDepth), true},
      {file(4000, Registry::kMaxKeyDepth), false},
      {file(4000, 64), false},
      {file(20000, 2), true},
      {registered(5000), true},
  };
  for (const Case& c : cases) {
    Registry r;
    EXPECT_EQ(r.Parse(c.text), c.accepted) << c.text.size() << " bytes";
  }
}

// A fresh folder under /tmp with a FIFO, a folder and a file of its own; removed with them.
class RegistryFolder : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(mkdtemp(m_dir), nullptr);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
  }
  void TearDown() override {
    unsetenv(Registry::kMaxBytesSetting);
    std::filesystem::remove_all(m_dir);
  }
  std::string Path(const std::string& name) const { return std::string(m_dir) + "/" + name; }
  // Writes text to the file name and returns its path.
  std::string Write(const std::string& name, const std::string& text) {
    FILE* f = fopen(Path(name).c_str(), "wb");
    if (f != nullptr) {
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
    return Path(name);
  }

  char m_dir[32] = "/tmp/zemra-registry-XXXXXX";
};

// Every reader and writer of the file refuses what is no regular file at once: a FIFO would block
// the open for ever, a device never ends. Nothing is renamed and no lock file is made beside it.
TEST_F(RegistryFolder, RefusesWhatIsNoRegularFileAtOnce) {
  for (const std::string& path : {Path("fifo"), std::string("/dev/zero"), Path("folder")}) {
    SCOPED_TRACE(path);
    Registry r;
    EXPECT_EQ(LoadRegistry(&r, path), kRegistryNotAFile);
    EXPECT_EQ(UpdateRegistry([](Registry& reg) { reg.SetValue("A", "", "1"); }, path), kRegistryNotAFile);
    std::string kept = "x";
    EXPECT_EQ(SetAsideUnreadableRegistry(path, &kept), kRegistryNotAFile);
    EXPECT_EQ(kept, "");
    EXPECT_NE(DescribeRegistryFailure(kRegistryNotAFile, path).find("no regular file"), std::string::npos);
  }
  struct stat st;
  EXPECT_EQ(stat(Path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_NE(stat(Path("fifo.lock").c_str(), &st), 0);
  EXPECT_NE(stat(Path("folder.lock").c_str(), &st), 0);
}

// A file larger than the setting is refused before it is read, by its size alone; register sets it
// aside like any file it cannot read.
TEST_F(RegistryFolder, RefusesAFileLargerThanTheSetting) {
  const std::string good = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\A]\r\n@=\"1\"\r\n";
  const std::string path = Write("registry.reg", good);
  const std::string size = std::to_string(good.size()), less = std::to_string(good.size() - 1);
  struct Case {
    const char* setting;  // null: unset
    HRESULT load;
  } cases[] = {
      {nullptr, S_OK},
      {"", S_OK},
      {size.c_str(), S_OK},
      {less.c_str(), kRegistryTooLarge},
      {"1", kRegistryTooLarge},
      {"0", S_OK},    // out of range: the default
      {"10k", S_OK},  // not a number: the default
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting == nullptr ? "(unset)" : c.setting);
    if (c.setting == nullptr)
      unsetenv(Registry::kMaxBytesSetting);
    else
      setenv(Registry::kMaxBytesSetting, c.setting, 1);
    Registry r;
    EXPECT_EQ(LoadRegistry(&r, path), c.load);
    EXPECT_EQ(r.GetValue("A").has_value(), c.load == S_OK);
  }
  setenv(Registry::kMaxBytesSetting, less.c_str(), 1);
  EXPECT_EQ(UpdateRegistry([](Registry& reg) { reg.SetValue("B", "", "2"); }, path), kRegistryTooLarge);
  EXPECT_NE(DescribeRegistryFailure(kRegistryTooLarge, path)
                .find("larger than " + less + " bytes (ZEMRA_REGISTRY_MAX_BYTES)"),
            std::string::npos);
  std::string kept;
  ASSERT_EQ(SetAsideUnreadableRegistry(path, &kept), S_OK);
  EXPECT_EQ(kept.rfind(path + ".broken-", 0), 0u) << kept;
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

// An unreadable file is renamed aside, never over an earlier copy; a readable one is left alone.
TEST(Registry, SetsAsideAnUnreadableFile) {
  char dir[] = "/tmp/zemra-registry-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/registry.reg";
  std::string kept;
  EXPECT_EQ(SetAsideUnreadableRegistry(path, &kept), S_OK);  // missing: nothing to do
  EXPECT_EQ(kept, "");
  ASSERT_EQ(UpdateRegistry([](Registry& r) { r.SetValue("A", "", "1"); }, path), S_OK);
  EXPECT_EQ(SetAsideUnreadableRegistry(path, &kept), S_OK);
  EXPECT_EQ(kept, "");
  std::vector<std::string> keptNames;
  for (int i = 0; i < 2; ++i) {
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Two kinds of damage: the first file has a good header but breaks off inside a quoted value,
    // the second fails at the header.
    fputs(i == 0 ? "Windows Registry Editor Version 5.00\r\n[HKEY_CLASSES_ROOT\\A]\r\n@=\"tru" : "junk", f);
    fclose(f);
    // Even a change that does nothing is refused, and the damaged file must still be there for the
    // next call to move.
    EXPECT_EQ(UpdateRegistry([](Registry&) {}, path), REGDB_E_READREGDB);
    ASSERT_EQ(SetAsideUnreadableRegistry(path, &kept), S_OK);
    EXPECT_EQ(kept.rfind(path + ".broken-", 0), 0u) << kept;
    keptNames.push_back(kept);
    EXPECT_EQ(access(path.c_str(), F_OK), -1);
    // With the file gone, an update starts a new registry; the next round then overwrites it with
    // damaged text.
    EXPECT_EQ(UpdateRegistry([](Registry& r) { r.SetValue("B", "", "2"); }, path), S_OK);
  }
  EXPECT_NE(keptNames[0], keptNames[1]);  // the same second: the second copy gets its own name
  for (const std::string& name : keptNames) EXPECT_EQ(access(name.c_str(), F_OK), 0) << name;
  std::string cleanup = std::string("rm -rf ") + dir;
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// The text of a registry holding one key A whose default value is `value`.
std::string OneValueFile(const std::string& value) {
  return "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CLASSES_ROOT\\A]\r\n@=\"" + value + "\"\r\n";
}

// Sets the modification time of the file at path; returns false when it cannot.
bool SetModified(const std::string& path, const timespec& when) {
  const timespec times[2] = {when, when};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// A file read once is not parsed again while it is unchanged; every kind of change is seen at the
// next load: a rewrite in place of the same size whose only mark is a time one nanosecond later, a
// replacement by rename with the same size and time (only the inode differs), an update by the
// writers, and a file made unreadable, which fails as it did before anything was kept.
TEST_F(RegistryFolder, KeepsTheParsedFileUntilItChanges) {
  const std::string path = Write("registry.reg", OneValueFile("1"));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  const timespec first = st.st_mtim;
  auto load = [&](const char* expected) {
    SCOPED_TRACE(expected);
    Registry r;
    EXPECT_EQ(LoadRegistry(&r, path), S_OK);
    EXPECT_EQ(r.GetValue("A").value_or("(none)"), expected);
    return r;
  };

  load("1");
  uint64_t parses = RegistryFileParseCount();
  Registry changed = load("1");
  changed.SetValue("A", "", "changed in a copy only");
  load("1");
  EXPECT_EQ(RegistryFileParseCount(), parses);

  // In place, same size, the time one nanosecond on.
  Write("registry.reg", OneValueFile("2"));
  timespec later = first;
  later.tv_nsec = (later.tv_nsec + 1) % 1000000000;
  ASSERT_TRUE(SetModified(path, later));
  load("2");
  EXPECT_EQ(RegistryFileParseCount(), parses + 1);

  // Renamed over, same size and time.
  const std::string replacement = Write("replacement", OneValueFile("3"));
  ASSERT_TRUE(SetModified(replacement, later));
  ASSERT_EQ(rename(replacement.c_str(), path.c_str()), 0);
  load("3");
  load("3");
  EXPECT_EQ(RegistryFileParseCount(), parses + 2);

  ASSERT_EQ(UpdateRegistry([](Registry& r) { r.SetValue("A", "", "4"); }, path), S_OK);
  load("4");

  Write("registry.reg", "junk");
  Registry r;
  EXPECT_EQ(LoadRegistry(&r, path), REGDB_E_READREGDB);
  EXPECT_FALSE(r.KeyExists("A"));
  EXPECT_EQ(LoadRegistry(&r, path), REGDB_E_READREGDB);
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(LoadRegistry(&r, path), S_OK);
  EXPECT_FALSE(r.KeyExists("A"));
}

// Many threads load the kept registry and change their copies while a writer updates the file:
// every load succeeds, no thread sees a value older than one it saw before, and all see the last.
TEST_F(RegistryFolder, LoadsFromManyThreadsWhileTheFileChanges) {
  const std::string path = Path("registry.reg");
  constexpr int kReaders = 8, kUpdates = 200;
  ASSERT_EQ(UpdateRegistry([](Registry& r) { r.SetValue("A", "", "0"); }, path), S_OK);
  std::atomic<bool> writing{true};
  std::atomic<int> failures{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&] {
      long seen = 0;
      bool last = false;
      while (!last) {
        last = !writing.load();
        Registry r;
        if (FAILED(LoadRegistry(&r, path))) {
          ++failures;
          continue;
        }
        const long value = std::stol(r.GetValue("A").value_or("-1"));
        if (value < seen) ++failures;
        seen = value;
        r.SetValue("A", "", "-2");  // a copy's change stays in the copy
        if (last && seen != kUpdates) ++failures;
      }
    });
  }
  for (int i = 1; i <= kUpdates; ++i)
    ASSERT_EQ(UpdateRegistry([&](Registry& r) { r.SetValue("A", "", std::to_string(i)); }, path), S_OK);
  writing = false;
  for (auto& t : readers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(Registry, ConcurrentWritersLoseNothing) {
  char dir[] = "/tmp/zemra-registry-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // The folder "sub" does not exist yet, so the writers also compete to create it.
  std::string path = std::string(dir) + "/sub/registry.reg";
  constexpr int kWriters = 8;
  constexpr int kEach = 20;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i) {
        std::string key = "Key" + std::to_string(w) + "_" + std::to_string(i);
        // Each update reads and rewrites the whole file. Without the lock two writers could start
        // from the same text, and the later rename would drop the other's key.
        if (FAILED(UpdateRegistry([&](Registry& r) { r.SetValue(key, "", "v"); }, path))) _exit(1);
      }
      // _exit ends the child at once, so it neither runs the rest of the test nor flushes output
      // buffers copied from the parent.
      _exit(0);
    }
  }
  for (int w = 0; w < kWriters; ++w) {
    int status = 0;
    // Waits for whichever child ends next; the order does not matter, as 8 waits match 8 children.
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry r;
  ASSERT_EQ(LoadRegistry(&r, path), S_OK);
  // All 8 * 20 = 160 keys must be present.
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kEach; ++i) EXPECT_TRUE(r.KeyExists("Key" + std::to_string(w) + "_" + std::to_string(i)));
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

}  // namespace zemra::com
