// What a file or folder looks like to the system: Windows attributes, size and times.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/files/files.h"

namespace kiv::fileattr {

// Attributes kept in the extended attribute; READONLY of a file is its permission bits.
inline constexpr win::DWORD kStored = win::FILE_ATTRIBUTE_HIDDEN | win::FILE_ATTRIBUTE_SYSTEM |
                                      win::FILE_ATTRIBUTE_ARCHIVE | win::FILE_ATTRIBUTE_TEMPORARY |
                                      win::FILE_ATTRIBUTE_OFFLINE | win::FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
inline constexpr win::DWORD kStoredForFolder = kStored | win::FILE_ATTRIBUTE_READONLY;

// The stored bits an object has when none are stored.
win::DWORD DefaultStored(bool isFolder);

struct Info {
  win::DWORD attributes = 0;
  std::uint64_t size = 0;
  mode_t mode = 0;
  win::FILETIME creation;
  win::FILETIME lastAccess;
  win::FILETIME lastWrite;
};

std::optional<Info> InfoOf(int fd);
std::optional<Info> InfoOf(const std::filesystem::path& host, bool followLink);

bool IsReadOnlyFile(const Info& info);

// Stored bits of an object; nullopt when none are stored.
std::optional<win::DWORD> ReadStored(int fd);
std::optional<win::DWORD> ReadStored(const std::filesystem::path& host);
// Stores the bits (removing the extended attribute when they are the default). False with
// errno set when the file system cannot keep them.
bool WriteStored(int fd, win::DWORD bits, bool isFolder);
bool WriteStored(const std::filesystem::path& host, win::DWORD bits, bool isFolder);

}  // namespace kiv::fileattr
