#include "platform/sound/sound.h"

#include <mutex>

#include "platform/files/files.h"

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
  const DWORD attributes = GetFileAttributes(sound);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return FALSE;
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
