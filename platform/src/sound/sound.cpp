#include "platform/sound/sound.h"

#include <sys/stat.h>

#include <mutex>

#include "platform/machine/hostpath.h"

namespace {

struct Journal {
  std::mutex lock;
  std::vector<kiv::sound::Played> played;
};

Journal& journal() {
  static Journal j;
  return j;
}

}  // namespace

namespace win {

BOOL PlaySound(LPCWSTR sound, HMODULE, DWORD flags) {
  if (sound == nullptr) return FALSE;
  // A screen plays its sound after every entry: one stat, not the attributes' look-ups.
  const auto host = kiv::machine::ToHostPath(sound);
  struct stat status {};
  if (!host || ::stat(host->c_str(), &status) != 0 || S_ISDIR(status.st_mode)) return FALSE;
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
