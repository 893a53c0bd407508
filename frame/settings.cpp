// Reading the components' settings by their definitions in settings.h.
#include "frame/settings.h"

namespace zemra::frame {

using zemra::settings::IntegerSetting;
using zemra::settings::PathSetting;
using zemra::settings::Setting;
using zemra::settings::TextSetting;

// Turns the definitions in settings.h into calls on the setting reader, so names, defaults and
// ranges stay in that one table.
std::string ReadSetting(const TextSettingDefinition& setting) {
  return TextSetting(setting.name, setting.byDefault != nullptr ? setting.byDefault : "");
}

long ReadSetting(const NumberSettingDefinition& setting) {
  return IntegerSetting(setting.name, setting.least, setting.most, setting.byDefault);
}

std::optional<std::string> ReadSecret(const SecretSettingDefinition& setting) { return Setting(setting.name); }

// Names are tried in order: with ZEMRA_SPOOL_DIR unset and TMPDIR=/var/tmp, uploads go to
// /var/tmp.
std::string SpoolFolderSetting() { return PathSetting({kSpoolDirSetting.name, "TMPDIR"}, "/tmp"); }

}  // namespace zemra::frame
