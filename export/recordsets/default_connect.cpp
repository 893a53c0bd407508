// Default product connection from the environment.
#include "export/recordsets/default_connect.h"

#include "frame/settings.h"

using zemra::odbc::DataSourceLogin;

DataSourceLogin ProductDefaultConnect() {
  return {"zarare", ReadSetting(kProductUserSetting), ReadSecret(kProductPasswordSetting).value_or("")};
}
