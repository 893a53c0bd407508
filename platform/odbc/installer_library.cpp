// KeepInstallerLibraryLoaded over dlopen with RTLD_NODELETE.
#include "platform/odbc/installer_library.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace zemra::odbc {

void KeepInstallerLibraryLoaded() {
#ifndef _WIN32
  // The name drivers ask for: a later dlopen of it finds this copy, and closing that handle drops
  // only its own count. The handle is kept on purpose; RTLD_NODELETE keeps the library even so.
  static void* const kHandle = dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  (void)kHandle;
#endif
}

}  // namespace zemra::odbc
