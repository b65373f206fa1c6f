// Whole-file reads and write-temporary-then-rename replacement for this layer's own stores.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "files/fileattr.h"
#include "machine/fsutil.h"
#include "platform/files/files.h"
#include "platform/base/lasterror.h"

namespace kiv::files {

bool ReadAll(const std::filesystem::path& host, std::string& bytes) {
  bytes.clear();
  UniqueFd fd(::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return fsutil::FailErrno(errno, host);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fsutil::Fail(win::ErrorFromErrno(errno));
  if (!S_ISREG(st.st_mode)) return fsutil::Fail(win::ERROR_ACCESS_DENIED);
  std::array<char, 64 * 1024> buffer;
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fsutil::Fail(win::ERROR_READ_FAULT);
    if (n == 0) return true;
    bytes.append(buffer.data(), static_cast<std::size_t>(n));
  }
}

bool WriteAllAtomic(const std::filesystem::path& host, std::string_view bytes) {
  struct stat existing {};
  const bool exists = ::stat(host.c_str(), &existing) == 0;
  if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0))
    return fsutil::Fail(win::ERROR_ACCESS_DENIED);

  std::filesystem::path temp;
  UniqueFd fd = fsutil::CreateTempBeside(host, temp, exists ? 0600 : 0666);
  if (!fd) return fsutil::FailErrno(errno, host);
  auto fail = [&](win::DWORD code) {
    ::unlink(temp.c_str());
    return fsutil::Fail(code);
  };

  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno == ENOSPC ? win::ERROR_DISK_FULL : win::ERROR_WRITE_FAULT);
    done += static_cast<std::size_t>(n);
  }
  if (exists) {
    // The replacement is the same file to everyone else: same permissions and attributes.
    if (auto stored = fileattr::ReadStored(host)) fileattr::WriteStored(fd.get(), *stored, false);
    ::fchmod(fd.get(), existing.st_mode & 07777);
  }
  if (::fsync(fd.get()) != 0) return fail(win::ERROR_WRITE_FAULT);
  fd.reset();
  if (::rename(temp.c_str(), host.c_str()) != 0) return fail(win::ErrorFromErrno(errno));
  // The rename itself must survive a crash too.
  UniqueFd folder(::open(host.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return true;
}

}  // namespace kiv::files
