// Default product connection from the environment.
#include "export/recordsets/default_connect.h"

#include "frame/settings.h"

namespace zemra::exporting {

using zemra::odbc::DataSourceLogin;
using zemra::frame::ReadSecret;
using zemra::frame::ReadSetting;
using zemra::frame::kProductPasswordSetting;
using zemra::frame::kProductUserSetting;


// Asks the settings for user and password on each call and keeps neither; value_or turns an absent
// password into an empty text, so a login always results.
DataSourceLogin ProductDefaultConnect() {
  return {"zarare", ReadSetting(kProductUserSetting), ReadSecret(kProductPasswordSetting).value_or("")};
}

}  // namespace zemra::exporting
