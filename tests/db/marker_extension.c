/* A library that must never be loaded: loading it (for any reason, before any entry point is
   called) writes the file named by ZEMRA_TEST_MARKER, so a test can tell that it was. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void LeaveMarker(void) {
  const char* path = getenv("ZEMRA_TEST_MARKER");
  FILE* f = path ? fopen(path, "w") : NULL;
  if (f) {
    fputs("loaded\n", f);
    fclose(f);
  }
}

/* The entry point an extension loader looks for; it does nothing. */
int sqlite3_extension_init(void* db, char** error, const void* api) {
  (void)db;
  (void)error;
  (void)api;
  return 0;
}
