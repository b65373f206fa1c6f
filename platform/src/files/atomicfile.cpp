// Whole-file reads and write-temporary-then-rename replacement for this layer's own stores.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "files/fileattr.h"
#include "files/replace_file.h"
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

int ReplaceFile(const std::filesystem::path& host, std::string_view bytes) {
  struct stat existing {};
  const bool exists = ::stat(host.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return EISDIR;
  if (exists && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0)) return EACCES;

  std::filesystem::path temp;
  UniqueFd fd = fsutil::CreateTempBeside(host, temp, exists ? 0600 : 0666);
  if (!fd) return errno;
  auto fail = [&](int err) {
    ::unlink(temp.c_str());
    return err;
  };
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    done += static_cast<std::size_t>(n);
  }
  if (exists) {
    // The replacement is the same file to everyone else: same permissions and attributes.
    if (auto stored = fileattr::ReadStored(host)) fileattr::WriteStored(fd.get(), *stored, false);
    if (::fchmod(fd.get(), existing.st_mode & 07777) != 0) return fail(errno);
  }
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (::close(fd.release()) != 0) return fail(errno);
  if (::rename(temp.c_str(), host.c_str()) != 0) return fail(errno);
  UniqueFd folder(::open(host.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) ::fsync(folder.get());
  return 0;
}

bool WriteAllAtomic(const std::filesystem::path& host, std::string_view bytes) {
  switch (const int err = ReplaceFile(host, bytes)) {
    case 0: return true;
    case EACCES:
    case EISDIR: return fsutil::Fail(win::ERROR_ACCESS_DENIED);
    case ENOSPC: return fsutil::Fail(win::ERROR_DISK_FULL);
    case EIO: return fsutil::Fail(win::ERROR_WRITE_FAULT);
    default: return fsutil::FailErrno(err, host);
  }
}

}  // namespace kiv::files
