#include <malloc.h>

#include "kivdb_app.h"

int main() {
  // An uploaded file is read, filled and run in a few megabytes that are freed when it is done.
  // glibc would hand such blocks back to the kernel each time and fault fresh pages in for the
  // next file (one fault per 4 KiB page); the server keeps what it freed for the next file.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  kiv::db::CKivDBApp app;
  app.InitInstance();
  return 0;
}
