#include "platform/sound/sound.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <mutex>

#include "platform/base/unique_fd.h"
#include "platform/machine/hostpath.h"
#include "platform/machine/machine.h"

namespace {

struct Journal {
  std::mutex lock;
  std::vector<kiv::sound::Played> played;
};

Journal& journal() {
  static Journal j;
  return j;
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
  // Resolved and checked at every call: the file may have come or gone since the last.
  const auto resolved = kiv::machine::Resolve(std::u16string_view(sound));
  if (!resolved || resolved->isRoot || !IsFile(*resolved)) return FALSE;
  Journal& j = journal();
  std::lock_guard guard(j.lock);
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
