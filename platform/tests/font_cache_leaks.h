// Fontconfig, under Pango, keeps its caches for the life of the process and loses some of its
// pointers to them before exit, which LeakSanitizer reports. Test programs that draw text
// include this once: it answers LeakSanitizer's question for the program's own suppressions.
// (Tearing fontconfig down at exit instead is not safe: it asserts while caches are in use.)
#pragma once

extern "C" __attribute__((weak, used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
