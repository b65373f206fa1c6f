// The simulated machine a process belongs to: a folder named by KIV_ROOT holding machine.ini
// (kind, code page, language id, drive map), the registry, the run directory and the file tree.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/machine/hostpath.h"  // Windows path text <-> host paths of this machine
#include "platform/base/types.h"

namespace kiv::machine {

enum class Kind { PC, Terminal };

struct Settings {
  std::filesystem::path root;                        // $KIV_ROOT, absolute
  Kind kind = Kind::PC;                              // [machine] kind=PC|terminal
  win::UINT codePage = 932;                          // [machine] codepage=
  win::WORD langId = 0x0411;                         // [machine] langid=
  std::map<char16_t, std::filesystem::path> drives;  // [drives] C=..., upper-case letters, absolute
  std::u16string defaultPrinter;                     // [machine] printer=; empty: no default printer
  std::string processor = "x86";  // [machine] processor=x86|amd64|ia64|wow64 (a 32-bit process on x64)
  std::string system = "xp";      // [machine] system=95|98|me|nt4|2000|xp|vista|7|10 (GetVersionEx)
  std::filesystem::path deviceRoot;  // the terminal's "\" when not $KIV_ROOT/device
};

// A terminal program run on a PC for a preview: with this variable naming a host folder, the
// process (and every child, which inherits it) runs as a terminal of the machine whose "\" is
// that folder; settings, registry and windows stay the machine's.
inline constexpr char kDeviceRootVariable[] = "KIV_DEVICE_ROOT";

// The machine of this process, read once from $KIV_ROOT/machine.ini (defaults when absent or
// when a value cannot be read). Without KIV_ROOT the current directory is the root.
const Settings& Current();

// Replaces the machine of this process (tests, tools) and resets the current Windows
// directory. Not thread-safe against concurrent use of Current().
void Use(const std::filesystem::path& root);

// $KIV_ROOT/run: sockets and locks of the machine's programs; created with mode 0700 and
// checked to be a real folder of this user. Empty when that cannot be ensured.
std::filesystem::path RunDir();

// The host folder of a drive on a PC: the drive map's entry, else $KIV_ROOT/<letter>.
std::filesystem::path DriveRoot(char16_t letter);

// The host folder of the terminal's "\": $KIV_ROOT/device, or the folder KIV_DEVICE_ROOT names.
std::filesystem::path DeviceRoot();

}  // namespace kiv::machine
