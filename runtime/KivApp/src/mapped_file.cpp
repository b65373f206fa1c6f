#include "mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <utility>

#include "platform/base/unique_fd.h"

namespace kiv::app {

MappedFile::~MappedFile() { Reset(); }

MappedFile::MappedFile(MappedFile&& other) noexcept { *this = std::move(other); }

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    Reset();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    open_ = std::exchange(other.open_, false);
    identity_ = other.identity_;
  }
  return *this;
}

void MappedFile::Reset() {
  if (data_ != nullptr) ::munmap(const_cast<unsigned char*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

bool MappedFile::Map(const std::filesystem::path& path) {
  Reset();
  const kiv::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (status.st_size > 0) {
    void* data = ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_SHARED, fd.get(), 0);
    if (data == MAP_FAILED) return false;
    data_ = static_cast<const unsigned char*>(data);
    size_ = static_cast<std::size_t>(status.st_size);
  }
  identity_ = status;
  open_ = true;
  return true;  // the mapping outlives the descriptor
}

bool MappedFile::Describes(const struct stat& status) const {
  return open_ && status.st_dev == identity_.st_dev && status.st_ino == identity_.st_ino &&
         status.st_size == identity_.st_size && status.st_mtim.tv_sec == identity_.st_mtim.tv_sec &&
         status.st_mtim.tv_nsec == identity_.st_mtim.tv_nsec;
}

}  // namespace kiv::app
