#include "platform/files/locked_update.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "files/replace_file.h"
#include "platform/base/unique_fd.h"

namespace kiv::lockedupdate {

int ReadWhole(const std::filesystem::path& file, std::string& bytes) {
  bytes.clear();
  // A settings name may be given a FIFO or a device: opened without waiting and read only when it
  // is a regular file, it can never hold the reader (a FIFO without a writer would block the open,
  // and a read, for ever).
  kiv::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  bytes.reserve(static_cast<std::size_t>(st.st_size));  // read in place, not regrown
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return 0;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
}

int Update(const std::filesystem::path& file, const Edit& edit) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  kiv::UniqueFd lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lock.get() < 0) return errno;
  while (::flock(lock.get(), LOCK_EX) != 0)
    if (errno != EINTR) return errno;

  std::string current;
  int err = ReadWhole(file, current);
  if (err != 0 && err != ENOENT) return err;
  std::string next;
  if (!edit(err == ENOENT ? nullptr : &current, next)) return 0;
  return kiv::files::ReplaceFile(file, next);
}  // the lock goes with the folder descriptor

}  // namespace kiv::lockedupdate
