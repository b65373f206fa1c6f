// PlaySound of a wave file. A host has no terminal speaker: a call checks its file and notes it
// (the last sounds played, for tests and the screen driver); nothing is heard.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD SND_SYNC = 0x0000;
inline constexpr DWORD SND_ASYNC = 0x0001;
inline constexpr DWORD SND_FILENAME = 0x00020000;

// TRUE when the file exists (it is then noted as played); FALSE otherwise.
BOOL PlaySound(LPCWSTR sound, HMODULE module, DWORD flags);

}  // namespace win

namespace kiv::sound {

struct Played {
  std::u16string path;
  win::DWORD flags = 0;
};

// The sounds this process played, oldest first; Forget empties the list.
std::vector<Played> PlayedSounds();
void Forget();

}  // namespace kiv::sound
