#include "platform/sound/sound.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <mutex>
#include <optional>

#include "machine/path_watch.h"
#include "platform/base/unique_fd.h"
#include "platform/machine/hostpath.h"
#include "platform/machine/machine.h"

namespace {

struct Journal {
  std::mutex lock;
  std::vector<kiv::sound::Played> played;
  // The last sound's resolution. A screen plays the same sound after every entry: the path
  // text of a fully qualified name maps to the same names on the same machine while no folder
  // on the way changes (the watch), and opening those names below the root (OpenBeneath: the
  // root still the folder its path names, every step kept below it) proves the file is there
  // after a change; else it is resolved afresh.
  const kiv::machine::Settings* machine = nullptr;
  std::u16string windows;
  std::optional<kiv::machine::HostPath> resolved;
  kiv::machine::PathWatch watch;
  bool watchable = false;  // the way to the file can be watched, and a watch pays
  bool watching = false;
  int plays = 0;           // plays since the resolution was kept, or since its watch started
};

Journal& journal() {
  static Journal j;
  return j;
}

// A kept resolution is watched from its fourth play on, so that a program that plays a sound
// once or twice holds no inotify instance (a user has few). A watch that saw a change before it
// answered as many plays is not started again: a folder on the way that keeps changing is
// checked in full at every play instead.
constexpr int kPlaysWorthAWatch = 4;

// Text that names the same file whatever the current directory: "\a" on a terminal, "X:\a" on a PC.
bool FullyQualified(std::u16string_view path, kiv::machine::Kind kind) {
  if (kind == kiv::machine::Kind::Terminal) return path.size() > 1 && path[0] == u'\\' && path[1] != u'\\';
  return path.size() > 3 && path[1] == u':' && path[2] == u'\\';
}

// Whether the resolved path names a file that is not a folder, opened below its root.
bool IsFile(const kiv::machine::HostPath& resolved) {
  const kiv::UniqueFd fd(kiv::machine::OpenBeneath(resolved, O_PATH | O_CLOEXEC));
  struct stat status {};
  return fd && ::fstat(fd.get(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// The kept resolution checked in full, its watch started first (when it is worth one), so that
// any change after the check shows in the watch.
bool ConfirmKept(Journal& j, bool watch) {
  if (watch) {
    j.watching = j.watchable = j.watch.Start(j.resolved->root, j.resolved->path);
    j.plays = 0;
  }
  if (IsFile(*j.resolved)) return true;
  j.watch.Stop();
  j.resolved.reset();
  return false;
}

}  // namespace

namespace win {

BOOL PlaySound(LPCWSTR sound, HMODULE, DWORD flags) {
  if (sound == nullptr) return FALSE;
  const std::u16string_view text(sound);
  const kiv::machine::Settings* machine = &kiv::machine::Current();
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  bool exists = false;
  if (j.resolved && j.machine == machine && j.windows == text) {
    exists = j.watch.Unchanged();
    if (exists) {
      ++j.plays;
    } else {
      if (j.watching) {  // it saw a change
        j.watching = false;
        j.watchable = j.plays >= kPlaysWorthAWatch;
        j.plays = 0;
      }
      exists = ConfirmKept(j, j.watchable && ++j.plays >= kPlaysWorthAWatch);
    }
  }
  if (!exists) {
    j.watch.Stop();
    j.watching = false;
    j.resolved.reset();
    auto fresh = kiv::machine::Resolve(text);
    if (fresh && !fresh->isRoot) {
      exists = IsFile(*fresh);
      if (exists && FullyQualified(text, machine->kind)) {
        j.machine = machine;
        j.windows = text;
        j.resolved = std::move(fresh);
        j.watchable = true;
        j.plays = 1;
      }
    }
  }
  if (!exists) return FALSE;
  j.played.push_back({sound, flags});
  return TRUE;
}

}  // namespace win

namespace kiv::sound {

std::vector<Played> PlayedSounds() {
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  return j.played;
}

void Forget() {
  Journal& j = journal();
  std::lock_guard guard(j.lock);
  j.played.clear();
}

}  // namespace kiv::sound
