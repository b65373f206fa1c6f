#include "platform/ui/cursor.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/locking.h"
#include "platform/machine/machine.h"

namespace {

// The cursor of a process outside any machine (no run folder): its own.
struct LocalCursor {
  kiv::Mutex lock;
  win::HCURSOR cursor KIV_GUARDED_BY(lock) = win::IDC_ARROW;
};

LocalCursor& TheLocalCursor() {
  static LocalCursor local;
  return local;
}

// The process's nested waits and the cursor shown before the outermost.
struct Waits {
  kiv::Mutex lock;
  int count KIV_GUARDED_BY(lock) = 0;
  win::HCURSOR before KIV_GUARDED_BY(lock) = win::IDC_ARROW;
};

Waits& TheWaits() {
  static Waits waits;
  return waits;
}

bool Running(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

// "<cursor> <pid>": the cursor and the process that set it.
std::filesystem::path CursorFile(const std::filesystem::path& run) { return run / "cursor"; }

win::HCURSOR MachineCursor(const std::filesystem::path& run) {
  std::ifstream in(CursorFile(run));
  unsigned long cursor = 0;
  long pid = 0;
  if (!(in >> cursor >> pid) || !Running(pid)) return win::IDC_ARROW;
  return static_cast<win::HCURSOR>(cursor);
}

// Written beside the file and renamed over it: a reader finds the old cursor or the new one.
void SetMachineCursor(const std::filesystem::path& run, win::HCURSOR cursor) {
  const std::filesystem::path next = run / ("cursor." + std::to_string(::getpid()));
  {
    std::ofstream out(next, std::ios::trunc);
    out << cursor << ' ' << ::getpid() << '\n';
    if (!out) return;
  }
  std::error_code ignored;
  std::filesystem::rename(next, CursorFile(run), ignored);
  if (ignored) std::filesystem::remove(next, ignored);
}

win::HCURSOR Exchange(win::HCURSOR cursor) {
  const std::filesystem::path run = kiv::machine::RunDir();
  if (run.empty()) {
    LocalCursor& local = TheLocalCursor();
    kiv::MutexLock guard(local.lock);
    const win::HCURSOR before = local.cursor;
    local.cursor = cursor;
    return before;
  }
  const win::HCURSOR before = MachineCursor(run);
  if (before != cursor) SetMachineCursor(run, cursor);
  return before;
}

}  // namespace

namespace win {

HCURSOR LoadCursor(HINSTANCE instance, UINT resource) {
  if (instance != 0 || (resource != IDC_ARROW && resource != IDC_WAIT)) return 0;
  return resource;
}

HCURSOR SetCursor(HCURSOR cursor) { return Exchange(cursor); }

HCURSOR GetCursor() {
  const std::filesystem::path run = kiv::machine::RunDir();
  if (!run.empty()) return MachineCursor(run);
  LocalCursor& local = TheLocalCursor();
  kiv::MutexLock guard(local.lock);
  return local.cursor;
}

}  // namespace win

namespace kiv::ui {

CWaitCursor::CWaitCursor() {
  Waits& waits = TheWaits();
  kiv::MutexLock guard(waits.lock);
  const win::HCURSOR before = win::SetCursor(win::IDC_WAIT);
  if (waits.count++ == 0) waits.before = before;
}

CWaitCursor::~CWaitCursor() {
  Waits& waits = TheWaits();
  kiv::MutexLock guard(waits.lock);
  if (--waits.count == 0) win::SetCursor(waits.before);
}

void CWaitCursor::Restore() {
  Waits& waits = TheWaits();
  kiv::MutexLock guard(waits.lock);
  if (waits.count > 0) win::SetCursor(win::IDC_WAIT);
}

}  // namespace kiv::ui
