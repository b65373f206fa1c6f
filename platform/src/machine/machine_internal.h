// Hooks between the machine's settings and its path state.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace kiv::machine {

// Whether following `relative` (an existing path below `root`, a folder open as `rootFd`) stays
// below `root`.
bool StaysBelow(int rootFd, const std::filesystem::path& root, const std::string& relative);

// openat2 of `relative` below the folder `dirFd` with every step kept below it (no "..", no
// link, out of it); -1 with errno (ENOSYS where the kernel cannot say, EXDEV for a step out,
// also for an absolute link that stays inside).
int OpenAt2Beneath(int dirFd, const std::filesystem::path& relative, int flags, mode_t mode = 0);

// Forgets the current Windows directory; the next use starts again from the initial one.
void ResetCurrentDirectory();

}  // namespace kiv::machine
