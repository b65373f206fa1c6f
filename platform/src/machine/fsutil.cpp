/*
 * Maps errno to Win32 errors and carries out host file steps: resolving real paths, creating
 * temporary files, copying data and renaming without replacing. The copy and the rename first try
 * a single kernel call and take a slower way only when errno says that this call does not serve
 * here; other errors go back to the caller.
 */
#include "machine/fsutil.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/base/lasterror.h"

namespace kiv::fsutil {

win::DWORD ErrorFor(int err, const std::filesystem::path& host) {
  if (err == ENOENT) {
    struct stat st {};
    const bool folderExists = ::stat(host.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return folderExists ? win::ERROR_FILE_NOT_FOUND : win::ERROR_PATH_NOT_FOUND;
  }
  if (err == ENOTDIR) return win::ERROR_PATH_NOT_FOUND;
  return win::ErrorFromErrno(err);
}

win::BOOL Fail(win::DWORD code) {
  win::SetLastError(code);
  return win::FALSE;
}

win::BOOL FailErrno(int err, const std::filesystem::path& host) { return Fail(ErrorFor(err, host)); }

std::optional<std::string> RealPath(const std::filesystem::path& host) {
  char buffer[PATH_MAX];
  if (::realpath(host.c_str(), buffer) == nullptr) return std::nullopt;
  return std::string(buffer);
}

bool IsWithin(std::string_view path, std::string_view root) {
  // The test below would look for a second slash after "/" and so refuse "/etc".
  if (root == "/") return true;
  // The slash test keeps "/data/c2" out of "/data/c"; equality is tested first, so the index
  // always lies inside `path`.
  return path == root || (path.starts_with(root) && path[root.size()] == '/');
}

UniqueFd CreateTempBeside(const std::filesystem::path& target, std::filesystem::path& temp, mode_t mode) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string prefix = (target.parent_path() / ("." + target.filename().string() + ".")).string();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    for (int i = 0; i < 8; ++i) name += kLetters[random() % kLetters.size()];
    // O_EXCL never opens a file or link that is already there, and a name in the target's own
    // folder allows a later rename over it.
    UniqueFd fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
    if (fd) {
      temp = std::move(name);
      return fd;
    }
    // Only a name collision is worth new random letters.
    if (errno != EEXIST) break;
  }
  return UniqueFd();
}

bool CopyData(int from, int to) {
  off_t offset = 0;
  for (;;) {
    // Reading goes through `offset` and leaves the position of `from` alone, while the position of
    // `to` moves on. Both count what is copied so far, so the buffered loop below can take over
    // midway.
    const ssize_t n = ::copy_file_range(from, &offset, to, nullptr, 1 << 30, 0);
    if (n == 0) return true;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;  // not between these files: copy through a buffer
  }
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // A write may take less than asked: after 40000 of 65536 bytes, the next turn writes the
    // remaining 25536.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
    offset += n;
  }
}

int RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link never replaces; folders cannot be linked.
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) {
    // The link fails with EEXIST when `to` is taken, and the old name is removed only after the
    // new one exists.
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    ::unlink(from.c_str());
    return 0;
  }
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace kiv::fsutil
