/*
 * Turns errno values into Win32 last errors, with FALSE as the result, so that a file call can
 * fail in one return statement.
 */
#include "fsutil.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/lasterror.h"

namespace kiv::fsutil {

win::DWORD ErrorFor(int err, const std::filesystem::path& host) {
  if (err == ENOENT) {
    struct stat st {};
    const bool folderExists = ::stat(host.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return folderExists ? win::ERROR_FILE_NOT_FOUND : win::ERROR_PATH_NOT_FOUND;
  }
  // A file standing where a folder is needed counts as a missing path.
  if (err == ENOTDIR) return win::ERROR_PATH_NOT_FOUND;
  return win::ErrorFromErrno(err);
}

win::BOOL Fail(win::DWORD code) {
  win::SetLastError(code);
  return win::FALSE;
}

win::BOOL FailErrno(int err, const std::filesystem::path& host) { return Fail(ErrorFor(err, host)); }

}  // namespace kiv::fsutil
