// Whole-file reads and write-temporary-then-rename replacement for this layer's own stores.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "files/fileattr.h"
#include "files/replace_file.h"
#include "machine/fsutil.h"
#include "platform/files/files.h"
#include "platform/base/lasterror.h"

namespace kiv::files {

// Clears the output first and appends block by block until read returns 0; after a read error the
// output may hold a part of the file.
bool ReadAll(const std::filesystem::path& host, std::string& bytes) {
  bytes.clear();
  // O_NONBLOCK keeps the open from hanging on a pipe without a writer; the S_ISREG test then turns
  // such objects away.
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

namespace {

// The errno of Create/Commit as the last error a file call reports.
win::DWORD ErrorOf(int err, const std::filesystem::path& host) {
  switch (err) {
    case EACCES:
    case EISDIR: return win::ERROR_ACCESS_DENIED;
    case ENOSPC: return win::ERROR_DISK_FULL;
    case EIO: return win::ERROR_WRITE_FAULT;
    default: return fsutil::ErrorFor(err, host);
  }
}

}  // namespace

// fd_ is negative before a successful Create and once Commit has taken the descriptor, so only an
// uncommitted temporary file is removed here.
AtomicFile::~AtomicFile() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(temp_.c_str());
}

bool AtomicFile::Create(const std::filesystem::path& host) {
  host_ = host;
  struct stat existing {};
  existed_ = ::stat(host.c_str(), &existing) == 0;
  int err = 0;
  // A rename needs no write permission on the file it replaces, so folders, special files and
  // files without a write bit are refused here.
  if (existed_ && S_ISDIR(existing.st_mode)) err = EISDIR;
  else if (existed_ && (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0)) err = EACCES;
  if (err == 0) {
    UniqueFd fd = fsutil::CreateTempBeside(host, temp_, existed_ ? 0600 : 0666);
    if (fd) {
      fd_ = fd.release();
      // Commit uses mode_ only when existed_ is set; a new file keeps the mode it was created
      // with.
      mode_ = existing.st_mode & 07777;
      return true;
    }
    err = errno;
  }
  win::SetLastError(ErrorOf(err, host));
  // Set last, because the calls above may change errno and ReplaceFile returns it.
  errno = err;
  return false;
}

bool AtomicFile::Commit(std::string_view bytes) {
  if (fd_ < 0) return fsutil::Fail(win::ERROR_INVALID_HANDLE);
  // Taking the descriptor makes Commit a one-time call: a second one fails with
  // ERROR_INVALID_HANDLE, and removing the temporary file on failure becomes this method's job.
  UniqueFd fd(std::exchange(fd_, -1));
  int err = 0;
  for (std::size_t done = 0; err == 0 && done < bytes.size();) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    else done += static_cast<std::size_t>(n);
  }
  if (err == 0 && existed_) {
    // The replacement is the same file to everyone else: same permissions and attributes.
    if (auto stored = fileattr::ReadStored(host_)) fileattr::WriteStored(fd.get(), *stored, false);
    if (::fchmod(fd.get(), mode_) != 0) err = errno;
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  // release() gives up ownership so the descriptor is not closed twice; after an earlier error the
  // UniqueFd closes it.
  if (err == 0 && ::close(fd.release()) != 0) err = errno;
  if (err == 0 && ::rename(temp_.c_str(), host_.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp_.c_str());
    win::SetLastError(ErrorOf(err, host_));
    errno = err;
    return false;
  }
  // The rename itself must survive a crash too.
  UniqueFd folder(::open(host_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // The result is ignored because the new file is already in place.
  if (folder) ::fsync(folder.get());
  return true;
}

int ReplaceFile(const std::filesystem::path& host, std::string_view bytes) {
  AtomicFile file;
  if (!file.Create(host) || !file.Commit(bytes)) return errno;
  return 0;
}

bool WriteAllAtomic(const std::filesystem::path& host, std::string_view bytes) {
  AtomicFile file;
  return file.Create(host) && file.Commit(bytes);
}

}  // namespace kiv::files
