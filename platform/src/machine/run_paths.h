// Places of the message and object layer inside the machine's run directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::runpaths {

// <run>/<relative>, created with mode 0700 (the run directory keeps other users out).
std::filesystem::path Subdir(std::string_view relative);

// A short tag that tells this machine's objects apart from other machines' on the same host
// (shared memory names are host-wide).
std::string MachineTag();

// A file-name-safe, case-preserving and bounded form of an object name. Distinct names give
// distinct results; very long names end in a hash of the whole name.
std::string FileSafeName(std::u16string_view name);

std::uint64_t Fnv1a64(std::string_view bytes);

}  // namespace kiv::runpaths
