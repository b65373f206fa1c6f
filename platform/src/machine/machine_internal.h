// Hooks between the machine's settings and its path state.
#pragma once

#include <filesystem>

namespace kiv::machine {

// Whether following `host` (an existing path below `root`) stays below `root`.
bool StaysBelow(const std::filesystem::path& root, const std::filesystem::path& host);

// Forgets the current Windows directory; the next use starts again from the initial one.
void ResetCurrentDirectory();

}  // namespace kiv::machine
