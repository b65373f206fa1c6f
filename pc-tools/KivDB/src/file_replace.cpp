#include "file_replace.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/unique_fd.h"

namespace kiv::db {

bool ReplaceFileContent(const std::filesystem::path& target, const std::string& bytes) {
  struct stat info{};
  if (::stat(target.c_str(), &info) != 0) return false;
  std::string temp = target.string() + ".XXXXXX";
  kiv::UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return false;
  bool ok = ::fchmod(fd.get(), info.st_mode & 07777) == 0 && WriteAndSync(fd.get(), bytes);
  ok = ::close(fd.release()) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  return SyncFolderOf(target);
}

bool WriteAndSync(int fd, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return ::fsync(fd) == 0;
}

bool SyncFolderOf(const std::filesystem::path& file) {
  // The rename reaches the disk only with its folder.
  kiv::UniqueFd folder(::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder && ::fsync(folder.get()) == 0;
}

bool IsReadOnly(const std::filesystem::path& file) {
  struct stat info{};
  return ::stat(file.c_str(), &info) == 0 && (info.st_mode & S_IWUSR) == 0;
}

}  // namespace kiv::db
