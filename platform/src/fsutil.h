// Error reporting shared by the file calls: every failure sets the Win32 last error.
#pragma once

#include <filesystem>

#include "platform/types.h"

namespace kiv::fsutil {

// The Win32 error for errno after a call on `host`: ENOENT is ERROR_PATH_NOT_FOUND when the
// folder holding `host` is missing too, as Windows tells the two apart.
win::DWORD ErrorFor(int err, const std::filesystem::path& host);

// Set the last error and return FALSE.
win::BOOL Fail(win::DWORD code);
win::BOOL FailErrno(int err, const std::filesystem::path& host);

}  // namespace kiv::fsutil
