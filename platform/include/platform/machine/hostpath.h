// Windows path text of this machine's programs <-> host paths. Programs keep Windows paths
// (drive letters, backslashes) because formats and algorithms depend on them; the mapping
// happens only here, at the file-system edge.
//
// Forms accepted ('/' and '\' both separate):
//   PC:       "C:\a\b" (drive map), "\a" (drive of the current directory), "C:a" (the current
//             directory when it is on C:, else C:\), "a\b" (the current directory),
//             "\\server\share\a" ($KIV_ROOT/UNC/server/share/a), "\\?\C:\a" (prefix dropped).
//   Terminal: "\a\b" ($KIV_ROOT/device/a/b), "a\b" (the current directory, initially "\");
//             drive letters and UNC names do not exist there.
// "." and ".." are applied to the text; ".." above the root is refused, never clamped. Trailing
// dots and blanks of a name are dropped as Windows does. Existing components are matched
// without regard to case; missing ones are kept as written.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::machine {

// Whether a symbolic link in the last component is followed. Intermediate links are always
// followed, but only while they stay below the root of the drive, share or device.
enum class Follow { Yes, No };

struct HostPath {
  std::filesystem::path path;  // the host path
  std::filesystem::path root;  // host folder of the drive, share or device the path lies on
  std::u16string windows;      // full Windows path text: "C:\a\b", "\\srv\share\a", "\a"
  bool isRoot = false;         // the path names that root itself
};

// Maps Windows path text. On failure *error (if given) receives the Win32 error a file call
// reports: ERROR_INVALID_NAME for characters Windows refuses in names, ERROR_PATH_NOT_FOUND
// for empty or unmappable text, ERROR_ACCESS_DENIED when ".." or a symbolic link would leave
// the root.
std::optional<HostPath> Resolve(std::u16string_view windowsPath, win::DWORD* error = nullptr,
                                Follow last = Follow::Yes);

// Resolve(...).path.
std::optional<std::filesystem::path> ToHostPath(std::u16string_view windowsPath);

// Opens a resolved path with the kernel keeping every step of the open below the path's root
// (openat2 RESOLVE_BENEATH), so that a link swapped in after Resolve cannot lead the open off
// the machine. Where the kernel has no openat2, or the path holds an absolute link that stays
// inside, the real paths are compared first. The descriptor, or -1 with errno (EXDEV for a path
// that would leave its root).
int OpenBeneath(const HostPath& resolved, int flags, mode_t mode = 0);

// The Windows path text of a host path below a drive (PC), a share (PC) or the device root
// (terminal), for GetModuleFileName and the like. Empty for anything else.
std::optional<std::u16string> ToWindowsPath(const std::filesystem::path& host);

// The full Windows path text of windowsPath as Resolve would map it, without touching the
// file system (GetFullPathName without the name-part pointer).
std::optional<std::u16string> FullWindowsPath(std::u16string_view windowsPath, win::DWORD* error = nullptr);

}  // namespace kiv::machine

namespace win {

// A per-process current directory in Windows path text. It starts at the program's folder
// when that lies on the machine (else "C:\") on a PC, and at "\" on a terminal, and is reset
// by kiv::machine::Use. Relative paths of every file call resolve against it.
DWORD GetCurrentDirectory(DWORD nBufferLength, LPWSTR lpBuffer);
BOOL SetCurrentDirectory(LPCWSTR lpPathName);

}  // namespace win
