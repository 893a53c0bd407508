// Every environment setting the components read, through the function that reads it: what an
// unset, empty, blank, malformed or out-of-range value gives. One table per setting, so that a
// change in how any of them is read shows here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "export/recordsets/default_connect.h"
#include "frame/registration.h"
#include "host/pages/spool_space.h"
#include "import/resource_password.h"
#include "mail/mail_settings.h"
#include "platform/com/registry.h"
#include "upload/multipart_scan.h"
#include "upload/spool_file.h"

namespace {

using zemra::com::Registry;
using zemra::odbc::DataSourceLogin;
using zemra::frame::RegistrationLogPath;
using zemra::exporting::ProductDefaultConnect;
using zemra::importing::InitialResourcePassword;
using zemra::importing::kRandomPasswordLength;
using zemra::upload::MaxPartHeaderBytes;
using zemra::upload::SpoolDirectory;

using zemra::host::pages::SpoolFolder;
using zemra::mail::SmtpCaFile;
using zemra::mail::SmtpHeloName;
using zemra::mail::SmtpPassword;
using zemra::mail::SmtpPort;
using zemra::mail::SmtpSecurity;
using zemra::mail::SmtpSecurityMode;
using zemra::mail::SmtpTimeoutSeconds;
using zemra::mail::SmtpUser;

// One variable of a case: its value, or nullptr for unset.
using Variable = std::pair<const char*, const char*>;

// Sets the given variables for the life of the object and restores what they were before.
class ScopedEnvironment {
 public:
  // Copies each old value into a string before Put runs, because the pointer from getenv may no
  // longer be valid once setenv or unsetenv touches the same name. Saving and setting share one
  // loop, so a name listed twice saves the outer value first and then its own first setting.
  explicit ScopedEnvironment(const std::vector<Variable>& variables) {
    for (const auto& [name, value] : variables) {
      const char* old = std::getenv(name);
      m_saved.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
      Put(name, value);
    }
  }
  ~ScopedEnvironment() {
    // Goes backwards so that a name listed twice ends at its outermost value: saved as (A,
    // original), (A, first), it is put back to first and then to original. A variable that had no
    // value is unset again, not left set to nothing.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) Put(it->first, it->second ? it->second->c_str() : nullptr);
  }
  // A copy would restore the same variables a second time when it is destroyed, undoing whatever
  // was set in between.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // Keeps unset (nullptr) and set to nothing ("") apart, since some settings, such as the SMTP
  // password, treat them differently.
  static void Put(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      // The last argument makes setenv replace a value already there; with 0 the test run's own
      // value would stay and the case would test that instead.
      setenv(name, value, 1);
    }
  }
  // Holds the names as bare pointers, so they must outlive the object; string literals do. Entries
  // stay in the order the variables were set, which the destructor relies on.
  std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// A variable that a case does not list keeps the value of the surrounding test run, so a case has
// to name each one that could change its result. The expected value is text; readers of other
// types convert theirs first.
struct Case {
  std::vector<Variable> environment;
  std::string expected;
};

// Describes a case's environment for a failure message.
std::string Describe(const std::vector<Variable>& environment) {
  std::string out;
  // An unset TMPDIR gives "TMPDIR unset; " and an empty one "TMPDIR=''; ", so a failure shows
  // which of the two it was.
  for (const auto& [name, value] : environment)
    out += std::string(name) + (value == nullptr ? " unset" : std::string("='") + value + "'") + "; ";
  return out;
}

// Runs `read` in each case's environment and compares its text with the expected one.
void ExpectEach(const std::vector<Case>& cases, const std::function<std::string()>& read) {
  for (const Case& one : cases) {
    // Lives for one turn of the loop, so no case sees the variables of the one before. The reader
    // has to look at the environment on each call: a value kept from the first case would fail the
    // later ones.
    ScopedEnvironment environment(one.environment);
    EXPECT_EQ(read(), one.expected) << Describe(one.environment);
  }
}

// One string feeds both settings, so each row shows where their ranges part: "0" is no port and
// gives 25, but is a valid timeout of 0; "65536" is too large for a port but not for a timeout. A
// leading blank or plus sign is accepted, while anything after the digits gives the default.
TEST(ComponentSettings, SmtpPortAndTimeout) {
  const struct {
    const char* value;
    int port;
    int timeout;
  } cases[] = {
      {nullptr, 25, 60}, {"", 25, 60},      {" ", 25, 60},       {"2525", 2525, 2525},   {"0", 25, 0},
      {"65535", 65535, 65535}, {"65536", 25, 65536}, {"31536000", 25, 31536000}, {"31536001", 25, 60},
      {"-1", 25, 60},    {"+587", 587, 587}, {" 587", 587, 587}, {"587 ", 25, 60},      {"12x", 25, 60},
      {"0x19", 25, 60},  {"99999999999999999999", 25, 60},
  };
  for (const auto& one : cases) {
    ScopedEnvironment environment({{"ZEMRA_SMTP_PORT", one.value}, {"ZEMRA_SMTP_TIMEOUT", one.value}});
    // The null check comes first because building a string from a null pointer is undefined.
    const std::string label = one.value == nullptr ? "(unset)" : std::string("'") + one.value + "'";
    EXPECT_EQ(SmtpPort(), one.port) << label;
    EXPECT_EQ(SmtpTimeoutSeconds(), one.timeout) << label;
  }
}

// A blank, tab or DEL anywhere rejects the whole name instead of being trimmed, while bytes above
// 0x7F pass through unchanged.
TEST(ComponentSettings, SmtpHeloName) {
  const char* kName = "ZEMRA_SMTP_HELO";
  ExpectEach({{{{kName, nullptr}}, ""},
              {{{kName, ""}}, ""},
              {{{kName, "mail.example.org"}}, "mail.example.org"},
              {{{kName, "[192.0.2.1]"}}, "[192.0.2.1]"},
              {{{kName, "h\xc3\xa9te"}}, "h\xc3\xa9te"},
              {{{kName, " mail"}}, ""},
              {{{kName, "mail example"}}, ""},
              {{{kName, "mail\texample"}}, ""},
              {{{kName, "mail\x7f"}}, ""}},
             [] { return SmtpHeloName(); });
}

// Only the exact lower-case words count. Anything else gives kInvalid and not kNone, so a misspelt
// mode can be told from a wish for no encryption.
TEST(ComponentSettings, SmtpSecurity) {
  const struct {
    const char* value;
    SmtpSecurity mode;
  } cases[] = {
      {nullptr, SmtpSecurity::kNone},         {"", SmtpSecurity::kNone},       {"none", SmtpSecurity::kNone},
      {"starttls", SmtpSecurity::kStartTls},  {"tls", SmtpSecurity::kTls},     {"TLS", SmtpSecurity::kInvalid},
      {" tls", SmtpSecurity::kInvalid},       {"ssl", SmtpSecurity::kInvalid}, {"None", SmtpSecurity::kInvalid},
  };
  for (const auto& one : cases) {
    ScopedEnvironment environment(std::vector<Variable>{{"ZEMRA_SMTP_SECURITY", one.value}});
    EXPECT_EQ(SmtpSecurityMode(), one.mode) << (one.value == nullptr ? "(unset)" : one.value);
  }
}

TEST(ComponentSettings, SmtpUserAndCaFileAreTakenAsTheyStand) {
  for (const char* name : {"ZEMRA_SMTP_USER", "ZEMRA_SMTP_CA_FILE"}) {
    // Wrapped in std::string to compare the text; comparing the two pointers would compare
    // addresses.
    const std::function<std::string()> read = std::string(name) == "ZEMRA_SMTP_USER" ? SmtpUser : SmtpCaFile;
    ExpectEach({{{{name, nullptr}}, ""}, {{{name, ""}}, ""}, {{{name, " a b "}}, " a b "}}, read);
  }
}

TEST(ComponentSettings, SmtpPassword) {
  const std::string folder = ::testing::TempDir();
  const std::string file = folder + "/settings_test_password";
  // The unnamed stream is closed at the end of this statement, so the content is on disk before
  // the first case reads it. Only the first line is expected back, without its carriage return and
  // line feed.
  std::ofstream(file, std::ios::binary) << "from file\r\nsecond line\n";
  const std::string missing = folder + "/settings_test_no_such_password";

  const struct {
    const char* password;
    const char* passwordFile;
    bool read;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, true, ""},
      {nullptr, "", true, ""},
      {"secret", nullptr, true, "secret"},
      {"secret", file.c_str(), true, "secret"},
      {"", file.c_str(), true, ""},  // set, even to nothing, the variable wins over the file
      {nullptr, file.c_str(), true, "from file"},
      {nullptr, missing.c_str(), false, ""},
      {"", missing.c_str(), true, ""},
  };
  for (const auto& one : cases) {
    const std::vector<Variable> variables = {{"ZEMRA_SMTP_PASSWORD", one.password},
                                             {"ZEMRA_SMTP_PASSWORD_FILE", one.passwordFile}};
    ScopedEnvironment environment(variables);
    // Starts with a leftover value to show that the call overwrites it each time, even when it
    // returns false for a missing file or finds no password at all.
    std::string password = "stale";
    EXPECT_EQ(SmtpPassword(password), one.read) << Describe(variables);
    EXPECT_EQ(password, one.expected) << Describe(variables);
  }
  std::remove(file.c_str());
}

// The upload component and the page host's room check look at the same folder.
TEST(ComponentSettings, SpoolFolder) {
  // The first value that is not empty wins: ZEMRA_SPOOL_DIR, then TMPDIR, then /tmp. It is taken
  // as written, so a relative path and a trailing slash stay.
  const std::vector<Case> cases = {
      {{{"ZEMRA_SPOOL_DIR", nullptr}, {"TMPDIR", nullptr}}, "/tmp"},
      {{{"ZEMRA_SPOOL_DIR", ""}, {"TMPDIR", ""}}, "/tmp"},
      {{{"ZEMRA_SPOOL_DIR", nullptr}, {"TMPDIR", "/var/tmp"}}, "/var/tmp"},
      {{{"ZEMRA_SPOOL_DIR", ""}, {"TMPDIR", "/var/tmp"}}, "/var/tmp"},
      {{{"ZEMRA_SPOOL_DIR", "/srv/spool"}, {"TMPDIR", "/var/tmp"}}, "/srv/spool"},
      {{{"ZEMRA_SPOOL_DIR", "relative dir/"}, {"TMPDIR", nullptr}}, "relative dir/"},
  };
  ExpectEach(cases, [] { return SpoolDirectory(); });
  ExpectEach(cases, [] { return SpoolFolder(); });
}

// A value out of range falls back to the default and is not moved to the nearest limit: 1023 gives
// 65536, as does 16777217.
TEST(ComponentSettings, UploadMaxPartHeader) {
  const std::vector<Case> cases = {
      {{{"ZEMRA_UPLOAD_MAX_PART_HEADER", nullptr}}, "65536"},
      {{{"ZEMRA_UPLOAD_MAX_PART_HEADER", ""}}, "65536"},
      {{{"ZEMRA_UPLOAD_MAX_PART_HEADER", "2048"}}, "2048"},
      {{{"ZEMRA_UPLOAD_MAX_PART_HEADER", "1023"}}, "65536"},
      {{{"ZEMRA_UPLOAD_MAX_PART_HEADER", "16777217"}}, "65536"},
      {{{"ZEMRA_UPLOAD_MAX_PART_HEADER", "2k"}}, "65536"},
  };
  ExpectEach(cases, [] { return std::to_string(MaxPartHeaderBytes()); });
}

TEST(ComponentSettings, RegistryFile) {
  const std::vector<Variable> noXdg = {{"XDG_DATA_HOME", nullptr}};
  // An empty ZEMRA_REGISTRY or XDG_DATA_HOME counts as unset and passes the choice on. The first
  // two cases leave HOME out because an earlier variable already decides.
  ExpectEach(
      {
          {{{"ZEMRA_REGISTRY", "/etc/r.reg"}, {"XDG_DATA_HOME", "/x"}}, "/etc/r.reg"},
          {{{"ZEMRA_REGISTRY", ""}, {"XDG_DATA_HOME", "/x"}}, "/x/zemra/registry.reg"},
          {{{"ZEMRA_REGISTRY", nullptr}, {"XDG_DATA_HOME", "/x"}, {"HOME", "/h"}}, "/x/zemra/registry.reg"},
          {{{"ZEMRA_REGISTRY", nullptr}, {"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/zemra/registry.reg"},
          {{{"ZEMRA_REGISTRY", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", "/h"}},
           "/h/.local/share/zemra/registry.reg"},
          // HOME is the system's: set to nothing it is the root, unset the current folder.
          {{{"ZEMRA_REGISTRY", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", ""}}, "/.local/share/zemra/registry.reg"},
          {{{"ZEMRA_REGISTRY", nullptr}, {"XDG_DATA_HOME", nullptr}, {"HOME", nullptr}},
           "./.local/share/zemra/registry.reg"},
      },
      [] { return Registry::DefaultPath(); });
}

// Without a path of its own the log goes into the registry file's folder: /etc/zemra/r.reg gives
// /etc/zemra/reg.txt, and a bare r.reg gives ./reg.txt. The last case shows that the registry's
// default path is followed too.
TEST(ComponentSettings, RegistrationLog) {
  ExpectEach(
      {
          {{{"ZEMRA_REGLOG", "/var/log/reg.log"}, {"ZEMRA_REGISTRY", "/etc/r.reg"}}, "/var/log/reg.log"},
          {{{"ZEMRA_REGLOG", ""}, {"ZEMRA_REGISTRY", "/etc/zemra/r.reg"}}, "/etc/zemra/reg.txt"},
          {{{"ZEMRA_REGLOG", nullptr}, {"ZEMRA_REGISTRY", "/etc/zemra/r.reg"}}, "/etc/zemra/reg.txt"},
          {{{"ZEMRA_REGLOG", nullptr}, {"ZEMRA_REGISTRY", "r.reg"}}, "./reg.txt"},
          {{{"ZEMRA_REGLOG", nullptr}, {"ZEMRA_REGISTRY", nullptr}, {"XDG_DATA_HOME", "/x"}}, "/x/zemra/reg.txt"},
      },
      [] { return RegistrationLogPath(); });
}

TEST(ComponentSettings, ProductDefaultConnection) {
  ExpectEach(
      {
          {{{"ZEMRA_PRODUCT_UID", nullptr}, {"ZEMRA_PRODUCT_PWD", nullptr}}, "zarare||"},
          {{{"ZEMRA_PRODUCT_UID", ""}, {"ZEMRA_PRODUCT_PWD", ""}}, "zarare||"},
          {{{"ZEMRA_PRODUCT_UID", " user "}, {"ZEMRA_PRODUCT_PWD", "p;w"}}, "zarare| user |p;w"},
      },
      [] {
        const DataSourceLogin login = ProductDefaultConnect();
        // Joins the three parts so that one comparison covers them all; "zarare||" means an empty
        // user and password. Blanks and the semicolon come back unescaped.
        return login.dsn + "|" + login.uid + "|" + login.pwd;
      });
}

TEST(ComponentSettings, ResourcePassword) {
  ExpectEach({{{{"ZEMRA_RESOURCE_PASSWORD", " Welcome'1; "}}, " Welcome'1; "}},
             [] { return InitialResourcePassword(); });
  // The cast gives both list elements the type const char*; a bare nullptr beside "" would leave
  // the list's type impossible to deduce.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    ScopedEnvironment environment(std::vector<Variable>{{"ZEMRA_RESOURCE_PASSWORD", value}});
    const std::string first = InitialResourcePassword();
    EXPECT_EQ(first.size(), kRandomPasswordLength);
    // Asks again in the same environment: the password is made anew on each call, so a caller has
    // to keep the one it got. Being random, it cannot go through ExpectEach, which needs a fixed
    // text.
    EXPECT_NE(InitialResourcePassword(), first);
  }
}

}  // namespace
