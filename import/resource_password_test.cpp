// The initial password of imported resources: the setting when given, otherwise a fresh random one.
#include "import/resource_password.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "frame/settings.h"

namespace zemra::importing {

using zemra::frame::kResourcePasswordSetting;

namespace {

// Sets or clears the setting for one test and restores the previous state afterwards.
class PasswordSetting {
 public:
  // A null value removes the variable, while "" leaves it set to nothing. The old text is copied
  // first, since setenv or unsetenv may invalidate the pointer from getenv.
  explicit PasswordSetting(const char* value) {
    const char* old = std::getenv(kResourcePasswordSetting.name);
    if (old != nullptr) m_old = old;
    m_hadOld = old != nullptr;
    if (value != nullptr) {
      setenv(kResourcePasswordSetting.name, value, 1);
    } else {
      unsetenv(kResourcePasswordSetting.name);
    }
  }
  ~PasswordSetting() {
    if (m_hadOld) {
      setenv(kResourcePasswordSetting.name, m_old.c_str(), 1);
    } else {
      unsetenv(kResourcePasswordSetting.name);
    }
  }

 private:
  std::string m_old;
  // Tells a variable that was set to nothing from one that was absent; m_old is empty in both
  // cases.
  bool m_hadOld = false;
};

}  // namespace

TEST(InitialResourcePassword, UsesTheSettingWhenSet) {
  PasswordSetting setting("Welcome'1;");
  EXPECT_EQ(InitialResourcePassword(), "Welcome'1;");
}

TEST(InitialResourcePassword, DrawsADifferentStrongPasswordWhenUnsetOrEmpty) {
  // Both states must lead to a drawn password, each checked with a fresh set of 50.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    PasswordSetting setting(value);
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
      std::string password = InitialResourcePassword();
      EXPECT_GE(password.size(), 16u);
      for (char c : password) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << password;
      seen.insert(password);
    }
    EXPECT_EQ(seen.size(), 50u);
  }
}

TEST(RandomPassword, UsesTheWholeAlphabet) {
  std::set<char> used;
  // With 62 equally likely characters, 5000 draws miss a given one with a chance of about 1 in
  // 10^35, so a missing character points to the drawing code, not to bad luck.
  for (char c : RandomPassword(5000)) used.insert(c);
  EXPECT_EQ(used.size(), 62u);
}

}  // namespace zemra::importing
