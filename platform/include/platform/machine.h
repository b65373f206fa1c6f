// The simulated machine a process belongs to: a folder named by KIV_ROOT holding machine.ini
// (kind, code page, language id, drive map), the registry, the run directory and the file tree.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/types.h"

namespace kiv::machine {

enum class Kind { PC, Terminal };

struct Settings {
  std::filesystem::path root;                        // $KIV_ROOT
  Kind kind = Kind::PC;                              // [machine] kind=PC|terminal
  win::UINT codePage = 932;                          // [machine] codepage=
  win::WORD langId = 0x0411;                         // [machine] langid=
  std::map<char16_t, std::filesystem::path> drives;  // [drives] C=..., upper-case letters
};

// The machine of this process, read once from $KIV_ROOT/machine.ini (defaults when absent).
// Without KIV_ROOT the current directory is the root.
const Settings& Current();

// Replaces the machine of this process (tests, tools). Not thread-safe against concurrent use.
void Use(const std::filesystem::path& root);

// $KIV_ROOT/run: sockets and locks of the machine's programs; created with mode 0700.
std::filesystem::path RunDir();

// Maps Windows path text to a host path: a drive letter through the drive map on a PC
// (default: $KIV_ROOT/<letter>), "\..." under $KIV_ROOT/device on a terminal. Existing
// components are matched case-insensitively. Empty when the path cannot be mapped or would
// leave its root.
std::optional<std::filesystem::path> ToHostPath(std::u16string_view windowsPath);

}  // namespace kiv::machine
