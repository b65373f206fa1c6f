#include "platform/sound/sound.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <mutex>

#include "platform/base/unique_fd.h"
#include "platform/machine/hostpath.h"
#include "platform/machine/machine.h"

namespace {

struct Journal {
  std::mutex lock;
  std::vector<kiv::sound::Played> played;
  // The last sound's resolution. A screen plays the same sound after every entry: the path
  // text of a fully qualified name maps to the same names on the same machine, and opening
  // those names below the root (OpenBeneath: the root still the folder its path names, every
  // step kept below it) proves the file is still there; else it is resolved afresh.
  const kiv::machine::Settings* machine = nullptr;
  std::u16string windows;
  std::shared_ptr<const kiv::machine::HostPath> resolved;
};

Journal& journal() {
  static Journal j;
  return j;
}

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

}  // namespace

namespace win {

BOOL PlaySound(LPCWSTR sound, HMODULE, DWORD flags) {
  if (sound == nullptr) return FALSE;
  const std::u16string_view text(sound);
  const kiv::machine::Settings* machine = &kiv::machine::Current();
  Journal& j = journal();
  std::shared_ptr<const kiv::machine::HostPath> kept;
  {
    std::lock_guard guard(j.lock);
    if (j.machine == machine && j.windows == text) kept = j.resolved;
  }
  bool exists = kept && IsFile(*kept);
  if (!exists) {
    auto fresh = kiv::machine::Resolve(text);
    kept = fresh ? std::make_shared<const kiv::machine::HostPath>(std::move(*fresh)) : nullptr;
    exists = kept && !kept->isRoot && IsFile(*kept);
  }
  std::lock_guard guard(j.lock);
  if (exists && FullyQualified(text, machine->kind)) {
    j.machine = machine;
    j.windows = text;
    j.resolved = std::move(kept);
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
