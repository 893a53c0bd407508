// Every environment setting the four components read, with its default, in one table; the README's
// Settings table documents the same names. How a value is read (empty is unset, a bad number is
// the default) is the reader's, platform/settings/setting_reader.h. None has a built-in secret.
#pragma once

#include <optional>
#include <string>

#include "platform/settings/setting_reader.h"

namespace zemra::frame {

// A setting taken as text; `byDefault` stands when it is unset or empty. Null where the default is
// worked out when read: the comment beside the entry names the function that does it.
struct TextSettingDefinition {
  const char* name;
  const char* byDefault;
};

// A whole number; `byDefault` stands when it is unset, empty, malformed or outside [least, most].
struct NumberSettingDefinition {
  const char* name;
  long byDefault;
  long least;
  long most;
};

// A password: it has no default and its value is never written to a log or shown.
struct SecretSettingDefinition {
  const char* name;
};

// clang-format off
// The upload component. ZEMRA_SPOOL_DIR unset: SpoolFolderSetting() (TMPDIR, else /tmp); on Windows the
// root of the current drive (upload/spool_file_windows.cpp).
inline constexpr TextSettingDefinition   kSpoolDirSetting         {"ZEMRA_SPOOL_DIR",          nullptr};
// The longest header block of one part (bytes); a part with a longer one is passed over, never copied.
inline constexpr NumberSettingDefinition kMaxPartHeaderSetting    {"ZEMRA_UPLOAD_MAX_PART_HEADER", 65536, 1024, 16L << 20};

// The mail component. The timeouts are in seconds (0 waits for ever), capped so that they fit every
// socket option: one for each step, one for the whole dialogue; a security mode other than none,
// starttls or tls refuses the mail; an empty user is no login; the gateway list names the gateways
// the login is for (SmtpLoginGateways()); ZEMRA_SMTP_PASSWORD set, even to nothing, wins over the
// file; an empty CA file is the system's CAs; an empty HELO name is the host's qualified name, else
// [local address].
// ZEMRA_REGLOG unset: RegistrationLogPath() (reg.txt beside the registry; on Windows c:\reg.txt).
inline constexpr NumberSettingDefinition kSmtpPortSetting         {"ZEMRA_SMTP_PORT",          25, 1, 65535};
inline constexpr NumberSettingDefinition kSmtpTimeoutSetting      {"ZEMRA_SMTP_TIMEOUT",       60, 0, 86400L * 365};
inline constexpr NumberSettingDefinition kSmtpDialogueTimeoutSetting {"ZEMRA_SMTP_DIALOGUE_TIMEOUT", 120, 0, 86400L * 365};
inline constexpr TextSettingDefinition   kSmtpSecuritySetting     {"ZEMRA_SMTP_SECURITY",      "none"};
inline constexpr TextSettingDefinition   kSmtpUserSetting         {"ZEMRA_SMTP_USER",          ""};
inline constexpr TextSettingDefinition   kSmtpGatewaySetting      {"ZEMRA_SMTP_GATEWAY",       ""};
inline constexpr SecretSettingDefinition kSmtpPasswordSetting     {"ZEMRA_SMTP_PASSWORD"};
inline constexpr TextSettingDefinition   kSmtpPasswordFileSetting {"ZEMRA_SMTP_PASSWORD_FILE", ""};
inline constexpr TextSettingDefinition   kSmtpCaFileSetting       {"ZEMRA_SMTP_CA_FILE",       ""};
inline constexpr TextSettingDefinition   kSmtpHeloSetting         {"ZEMRA_SMTP_HELO",          ""};
inline constexpr TextSettingDefinition   kRegistrationLogSetting  {"ZEMRA_REGLOG",             nullptr};

// The export and import components: the product record sets' default connection, and the initial
// password of imported resources (unset: a random one per resource).
inline constexpr TextSettingDefinition   kProductUserSetting      {"ZEMRA_PRODUCT_UID",        ""};
inline constexpr SecretSettingDefinition kProductPasswordSetting  {"ZEMRA_PRODUCT_PWD"};
inline constexpr SecretSettingDefinition kResourcePasswordSetting {"ZEMRA_RESOURCE_PASSWORD"};

// Every component: ZEMRA_REGISTRY, the class registry file, belongs to the runtime (Registry::kPathSetting
// in platform/com/registry.h): installed /var/lib/zemra/registry.reg, else
// ${XDG_DATA_HOME:-~/.local/share}/zemra/registry.reg.
// clang-format on

// Returns the setting's value, or its default when it is unset or empty ("" for a null default).
std::string ReadSetting(const TextSettingDefinition& setting);

// Returns the setting's number, or its default when it is unset, empty, malformed or out of range.
long ReadSetting(const NumberSettingDefinition& setting);

// Returns the password, or nothing when it is unset or empty.
std::optional<std::string> ReadSecret(const SecretSettingDefinition& setting);

// Returns the folder uploads are spooled into on Linux: ZEMRA_SPOOL_DIR, else TMPDIR, else /tmp. The
// page host checks the room in this folder, so both must read it the same way.
std::string SpoolFolderSetting();

}  // namespace zemra::frame
