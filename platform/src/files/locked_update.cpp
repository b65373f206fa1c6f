#include "platform/files/locked_update.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/base/unique_fd.h"

namespace kiv::lockedupdate {
namespace {

int WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// A name no other writer uses at the same time; hidden so that folder listings rarely meet it.
std::filesystem::path TemporaryBeside(const std::filesystem::path& file) {
  static std::atomic<unsigned> counter{0};
  std::string name = "." + file.filename().string() + ".~" + std::to_string(::getpid()) + "." +
                     std::to_string(counter.fetch_add(1));
  return file.parent_path() / name;
}

// Writes `bytes` to a new file beside `file` and renames it over `file`. An existing file's mode
// bits carry over; a new file gets 0666 less the umask, as a plain create would.
int Replace(const std::filesystem::path& file, const std::string& bytes) {
  struct stat old {};
  const bool existed = ::stat(file.c_str(), &old) == 0;
  // Read-only is the missing owner write bit; root would replace the file regardless.
  if (existed && (old.st_mode & S_IWUSR) == 0) return EACCES;
  std::filesystem::path temp;
  kiv::UniqueFd fd;
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temp = TemporaryBeside(file);
    fd.reset(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0 && errno != EEXIST) return errno;
  }
  if (fd.get() < 0) return EEXIST;
  int err = WriteAll(fd.get(), bytes);
  if (err == 0 && existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) err = errno;
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  if (err == 0 && ::close(fd.release()) != 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), file.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(temp.c_str());
  return err;
}

}  // namespace

int ReadWhole(const std::filesystem::path& file, std::string& bytes) {
  bytes.clear();
  kiv::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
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
  return Replace(file, next);
}  // the lock goes with the folder descriptor

}  // namespace kiv::lockedupdate
