// The shared rules of reading a setting: what unset, empty, blank, malformed and out-of-range
// values give, one table per kind of setting.
#include "platform/settings/setting_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <optional>
#include <string>

namespace zemra::settings {

namespace {

constexpr const char* kName = "ZEMRA_READER_TEST";
constexpr const char* kOther = "ZEMRA_READER_TEST_OTHER";

// Sets `name` to `value` (nullptr: unsets it) for one case.
void Put(const char* name, const char* value) {
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

// The text as an optional value: nullptr is nothing.
std::optional<std::string> Optional(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

TEST(SettingReader, TextValues) {
  const struct {
    const char* value;
    const char* raw;      // RawSetting, nullptr for nothing
    const char* setting;  // Setting, nullptr for nothing
    const char* text;     // TextSetting with the fallback "fb"
  } cases[] = {
      {nullptr, nullptr, nullptr, "fb"},
      {"", "", nullptr, "fb"},
      {" ", " ", " ", " "},
      {"a value", "a value", "a value", "a value"},
      {"/folder with blanks/", "/folder with blanks/", "/folder with blanks/", "/folder with blanks/"},
  };
  for (const auto& one : cases) {
    Put(kName, one.value);
    const std::string label = one.value == nullptr ? "(unset)" : std::string("'") + one.value + "'";
    EXPECT_EQ(RawSetting(kName), Optional(one.raw)) << label;
    EXPECT_EQ(Setting(kName), Optional(one.setting)) << label;
    EXPECT_EQ(TextSetting(kName, "fb"), one.text) << label;
  }
  unsetenv(kName);
}

TEST(SettingReader, PathTakesTheFirstSetVariable) {
  const struct {
    const char* first;
    const char* second;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "/fallback"}, {"", "", "/fallback"},     {"", "/second", "/second"},
      {nullptr, "/second", "/second"}, {"/first", "/second", "/first"}, {"/first", nullptr, "/first"},
  };
  for (const auto& one : cases) {
    Put(kName, one.first);
    Put(kOther, one.second);
    EXPECT_EQ(PathSetting({kName, kOther}, "/fallback"), one.expected)
        << (one.first ? one.first : "(unset)") << " / " << (one.second ? one.second : "(unset)");
  }
  EXPECT_EQ(PathSetting({}, "/fallback"), "/fallback");
  unsetenv(kName);
  unsetenv(kOther);
}

TEST(SettingReader, IntegerInRange) {
  const struct {
    const char* value;
    long port;     // in [1, 65535], else 25
    long seconds;  // in [0, 31536000], else 60
  } cases[] = {
      {nullptr, 25, 60},
      {"", 25, 60},
      {" ", 25, 60},
      {"2525", 2525, 2525},
      {"1", 1, 1},
      {"0", 25, 0},
      {"-0", 25, 0},
      {"65535", 65535, 65535},
      {"65536", 25, 65536},
      {"31536000", 25, 31536000},
      {"31536001", 25, 60},
      {"-1", 25, 60},
      {" 80", 80, 80},      // strtol skips leading blanks
      {"+80", 80, 80},      // and takes a sign
      {"80 ", 25, 60},      // but nothing may follow the digits
      {"12x", 25, 60},
      {"0x10", 25, 60},     // decimal only
      {"1e3", 25, 60},
      {"99999999999999999999", 25, 60},
      {"-99999999999999999999", 25, 60},
  };
  for (const auto& one : cases) {
    Put(kName, one.value);
    const std::string label = one.value == nullptr ? "(unset)" : std::string("'") + one.value + "'";
    EXPECT_EQ(IntegerSetting(kName, 1, 65535, 25), one.port) << label;
    EXPECT_EQ(IntegerSetting(kName, 0, 31536000, 60), one.seconds) << label;
  }
  // The ends of a long itself are numbers like any other.
  Put(kName, std::to_string(LONG_MAX).c_str());
  EXPECT_EQ(IntegerSetting(kName, 0, LONG_MAX, 7), LONG_MAX);
  Put(kName, std::to_string(LONG_MIN).c_str());
  EXPECT_EQ(IntegerSetting(kName, LONG_MIN, 0, 7), LONG_MIN);
  unsetenv(kName);
}

}  // namespace

}  // namespace zemra::settings
