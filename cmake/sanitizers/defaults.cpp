// Defaults of the sanitizer runtimes, linked into every program of a sanitizer build. The
// runtimes call these weak hooks at start; an environment variable still overrides them.

extern "C" {

const char* __asan_default_options() { return "detect_leaks=1"; }

// Leaks inside third-party libraries: caches kept for the process's life by design, and known
// faults of a library we cannot mend. Each line names the library and why; a leak of our own is
// mended, never listed here.
const char* __lsan_default_suppressions() {
  return
      // fontconfig keeps its configuration, font set and pattern caches until the process ends;
      // Pango and Cairo reach it on the first text they lay out.
      "leak:libfontconfig.so\n"
      // psqlodbc 13.02 (Debian 12's PostgreSQL driver) loses blocks it allocates inside SQLExecute
      // of a prepared statement with bound parameters: they stay unfreed after the statement and
      // its connection are freed (a fault of that driver version, reported by other ODBC users).
      "leak:psqlodbcw.so\n"
      // libdbus: SDL2 opens a D-Bus session connection when its video starts and leaves libdbus's
      // process-wide state to the process on quit (another user may share it); blocks libdbus
      // reallocates there then look lost at exit.
      "leak:libdbus-1.so\n";
}

// Races that ThreadSanitizer reports inside third-party libraries built without it, where it
// cannot see their own synchronisation. Each line names the library and why; a race with a frame
// of ours only is never listed here, so the threaded tests still fail on one.
const char* __tsan_default_suppressions() {
  return
      // fontconfig initialises its mutexes and caches lazily with atomic operations of its own;
      // Pango's font map runs FcInit on a thread it starts ("[pango] FcInit") while our thread
      // builds the pinned configuration, and the two meet on those mutexes and caches.
      "race:libfontconfig.so\n";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}  // extern "C"
