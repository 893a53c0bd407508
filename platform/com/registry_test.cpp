// The registry file: its text form, key operations, and concurrent writers losing nothing.
#include "platform/com/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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
