// The registry file: its text form, key operations, and concurrent writers losing nothing.
#include "platform/com/registry.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

TEST(Registry, RoundTripsTheExportFormat) {
  Registry r;
  r.SetValue("ZEMRA.Export.1", "", "Export Class");
  r.SetValue("CLSID\\{1}\\InprocServer32", "ThreadingModel", "Apartment");
  r.SetValue("CLSID\\{1}\\InprocServer32", "", "C:\\path \"q\"");
  std::string text = r.Serialize();
  EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
  EXPECT_NE(text.find("[HKEY_CLASSES_ROOT\\ZEMRA.Export.1]\r\n@=\"Export Class\"\r\n"), std::string::npos);
  EXPECT_NE(text.find("\"ThreadingModel\"=\"Apartment\""), std::string::npos);
  Registry back;
  ASSERT_TRUE(back.Parse(text));
  EXPECT_EQ(back.GetValue("clsid\\{1}\\inprocserver32"), "C:\\path \"q\"");
  EXPECT_EQ(back.GetValue("CLSID\\{1}\\InprocServer32", "threadingmodel"), "Apartment");
  EXPECT_TRUE(back.KeyExists("CLSID"));
}

TEST(Registry, DeleteTreeTakesSubkeysOnly) {
  Registry r;
  r.SetValue("CLSID\\{A}\\Programmable", "", "");
  r.SetValue("CLSID\\{AB}", "", "other");
  EXPECT_TRUE(r.DeleteTree("CLSID\\{A}"));
  EXPECT_FALSE(r.KeyExists("CLSID\\{A}\\Programmable"));
  EXPECT_TRUE(r.KeyExists("CLSID\\{AB}"));
  EXPECT_TRUE(r.KeyExists("CLSID"));
  EXPECT_FALSE(r.DeleteTree("CLSID\\{A}"));
}

TEST(Registry, RefusesTextThatIsNotARegistryFile) {
  Registry r;
  EXPECT_FALSE(r.Parse("hello\n"));
  EXPECT_FALSE(r.Parse("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\x]\n"));
}

TEST(Registry, ConcurrentWritersLoseNothing) {
  char dir[] = "/tmp/zemra-registry-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/sub/registry.reg";
  constexpr int kWriters = 8;
  constexpr int kEach = 20;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kEach; ++i) {
        std::string key = "Key" + std::to_string(w) + "_" + std::to_string(i);
        if (FAILED(UpdateRegistry([&](Registry& r) { r.SetValue(key, "", "v"); }, path))) _exit(1);
      }
      _exit(0);
    }
  }
  for (int w = 0; w < kWriters; ++w) {
    int status = 0;
    wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  Registry r;
  ASSERT_EQ(LoadRegistry(&r, path), S_OK);
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kEach; ++i) EXPECT_TRUE(r.KeyExists("Key" + std::to_string(w) + "_" + std::to_string(i)));
  std::system((std::string("rm -rf ") + dir).c_str());
}
