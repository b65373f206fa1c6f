// A whole file mapped read-only, with what identifies the file it was mapped from, so that a
// holder can tell with one stat whether the path still names that file unchanged.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <filesystem>

namespace kiv::app {

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the file at path; an empty file maps to no bytes. False when it cannot be opened.
  bool Map(const std::filesystem::path& path);
  void Reset();

  // Whether status (of the same path) describes the file as it was mapped: same file, size and
  // modification time. A file replaced by a rename or written anew is another.
  bool Describes(const struct stat& status) const;

  const unsigned char* Data() const { return data_; }
  std::size_t Size() const { return size_; }
  bool IsOpen() const { return open_; }

 private:
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool open_ = false;
  struct stat identity_ {};
};

}  // namespace kiv::app
