// Small host file-system steps shared by the file calls. Every failure sets the Win32 last
// error (the Fail functions) or leaves errno for the caller (the others).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"
#include "platform/base/unique_fd.h"

namespace kiv::fsutil {

// The Win32 error for errno after a call on `host`: ENOENT is ERROR_PATH_NOT_FOUND when the
// folder holding `host` is missing too, as Windows tells the two apart.
win::DWORD ErrorFor(int err, const std::filesystem::path& host);

// Set the last error and return FALSE.
win::BOOL Fail(win::DWORD code);
win::BOOL FailErrno(int err, const std::filesystem::path& host);

// realpath(3); nullopt when some part is missing or a link dangles.
std::optional<std::string> RealPath(const std::filesystem::path& host);
// Whether the real path `path` is `root` or lies below it.
bool IsWithin(std::string_view path, std::string_view root);

// A new empty file in the folder of `target`, named after it, for writing a replacement that
// is renamed into place; `mode` is narrowed by the umask. Invalid with errno set on failure.
UniqueFd CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& temp, mode_t mode = 0600);

// Copies everything from `from` (from its start) to `to` (at its current offset).
bool CopyData(int from, int to);

// rename(2) that fails with EEXIST instead of replacing; 0 or an errno value.
int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace kiv::fsutil
