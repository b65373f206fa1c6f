/*
 * Translates between Linux file metadata and Windows attributes. Reading goes through statx and an
 * extended attribute, and Compose merges the two into one Info; writing puts the storable bits
 * into the extended attribute and a file's READONLY into its permission bits. An object without
 * the extended attribute has the default bits, so storing the default means removing it. The
 * Windows calls at the end resolve the path first, then use these helpers and turn errno into the
 * last error.
 */
#include "files/fileattr.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "machine/fsutil.h"
#include "platform/clock/filetime.h"
#include "platform/machine/hostpath.h"
#include "platform/base/lasterror.h"

namespace kiv::fileattr {
namespace {

namespace fs = std::filesystem;

constexpr const char* kXattrName = "user.kiv.attributes";

timespec ToTimespec(const statx_timestamp& t) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(t.tv_sec);
  ts.tv_nsec = static_cast<long>(t.tv_nsec);
  return ts;
}

// With nothing stored, a 0644 file gets ARCHIVE and a 0444 file gets ARCHIVE and READONLY. A
// stored 0 on a writable file leaves no bits, which is reported as NORMAL.
Info Compose(const struct statx& st, std::optional<win::DWORD> stored) {
  Info info;
  info.mode = st.stx_mode;
  info.size = S_ISREG(st.stx_mode) ? st.stx_size : 0;
  info.lastAccess = filetime::FromTimespec(ToTimespec(st.stx_atime));
  info.lastWrite = filetime::FromTimespec(ToTimespec(st.stx_mtime));
  // Not every file system records a birth time; stx_mask tells whether this one did, and the last
  // write time stands in otherwise.
  info.creation = (st.stx_mask & STATX_BTIME) != 0 ? filetime::FromTimespec(ToTimespec(st.stx_btime)) : info.lastWrite;

  const bool isFolder = S_ISDIR(st.stx_mode);
  // Masking keeps stray stored bits out, such as DIRECTORY, or READONLY on a file, which must come
  // from the mode.
  win::DWORD a = stored.value_or(DefaultStored(isFolder)) & (isFolder ? kStoredForFolder : kStored);
  if (isFolder) a |= win::FILE_ATTRIBUTE_DIRECTORY;
  else if ((st.stx_mode & 0222) == 0) a |= win::FILE_ATTRIBUTE_READONLY;
  if (S_ISLNK(st.stx_mode)) a |= win::FILE_ATTRIBUTE_REPARSE_POINT;
  info.attributes = a == 0 ? win::FILE_ATTRIBUTE_NORMAL : a;
  return info;
}

// Takes the raw result of getxattr: a negative length is a failed call and counts as nothing
// stored. The value has no terminating null, so it is copied before strtoul, whose base 0 accepts
// the 0x prefix Format writes.
std::optional<win::DWORD> Parse(const char* text, ssize_t length) {
  if (length <= 0) return std::nullopt;
  const std::string value(text, static_cast<std::size_t>(length));
  char* end = nullptr;
  const unsigned long bits = std::strtoul(value.c_str(), &end, 0);
  if (end == value.c_str()) return std::nullopt;
  return static_cast<win::DWORD>(bits);
}

std::string Format(win::DWORD bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", bits);
  return text;
}

constexpr unsigned kStatxMask = STATX_BASIC_STATS | STATX_BTIME;

}  // namespace

win::DWORD DefaultStored(bool isFolder) { return isFolder ? 0 : win::FILE_ATTRIBUTE_ARCHIVE; }

bool IsReadOnlyFile(const Info& info) { return S_ISREG(info.mode) && (info.attributes & win::FILE_ATTRIBUTE_READONLY) != 0; }

std::optional<Info> InfoOf(int fd) {
  struct statx st {};
  // The empty path with AT_EMPTY_PATH makes statx describe the descriptor itself.
  if (::statx(fd, "", AT_EMPTY_PATH, kStatxMask, &st) != 0) return std::nullopt;
  return Compose(st, ReadStored(fd));
}

std::optional<Info> InfoOf(const fs::path& host, bool followLink) {
  struct statx st {};
  if (::statx(AT_FDCWD, host.c_str(), followLink ? 0 : AT_SYMLINK_NOFOLLOW, kStatxMask, &st) != 0) return std::nullopt;
  std::optional<win::DWORD> stored;
  // getxattr by path follows links and would return the target's bits for the link.
  if (!S_ISLNK(st.stx_mode)) stored = ReadStored(host);
  return Compose(st, stored);
}

std::optional<win::DWORD> ReadStored(int fd) {
  char text[32];
  return Parse(text, ::fgetxattr(fd, kXattrName, text, sizeof text));
}

std::optional<win::DWORD> ReadStored(const fs::path& host) {
  char text[32];
  return Parse(text, ::getxattr(host.c_str(), kXattrName, text, sizeof text));
}

bool WriteStored(int fd, win::DWORD bits, bool isFolder) {
  // ENODATA means the attribute is already gone, and ENOTSUP means it could never be there; either
  // way the object reads back as the default.
  if (bits == DefaultStored(isFolder)) return ::fremovexattr(fd, kXattrName) == 0 || errno == ENODATA || errno == ENOTSUP;
  const std::string value = Format(bits);
  return ::fsetxattr(fd, kXattrName, value.data(), value.size(), 0) == 0;
}

bool WriteStored(const fs::path& host, win::DWORD bits, bool isFolder) {
  if (bits == DefaultStored(isFolder))
    return ::removexattr(host.c_str(), kXattrName) == 0 || errno == ENODATA || errno == ENOTSUP;
  const std::string value = Format(bits);
  return ::setxattr(host.c_str(), kXattrName, value.data(), value.size(), 0) == 0;
}

}  // namespace kiv::fileattr

namespace win {

DWORD GetFileAttributes(LPCWSTR lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD error = ERROR_SUCCESS;
  const auto resolved = kiv::machine::Resolve(lpFileName, &error);
  if (!resolved) {
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
  }
  const auto info = kiv::fileattr::InfoOf(resolved->path, true);
  if (!info) {
    kiv::fsutil::FailErrno(errno, resolved->path);
    return INVALID_FILE_ATTRIBUTES;
  }
  return info->attributes;
}

BOOL SetFileAttributes(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  // Order matters here: the path and object type are checked, then the extended attribute is
  // written, and only then are a file's permission bits changed.
  if (lpFileName == nullptr) return kiv::fsutil::Fail(ERROR_INVALID_PARAMETER);
  DWORD error = ERROR_SUCCESS;
  const auto resolved = kiv::machine::Resolve(lpFileName, &error);
  if (!resolved) return kiv::fsutil::Fail(error);
  const auto& host = resolved->path;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return kiv::fsutil::FailErrno(errno, host);
  const bool isFolder = S_ISDIR(st.st_mode);
  if (!isFolder && !S_ISREG(st.st_mode)) return kiv::fsutil::Fail(ERROR_ACCESS_DENIED);

  // The extended attribute first: when the file system cannot keep it, nothing changes.
  const DWORD stored = dwFileAttributes & (isFolder ? kiv::fileattr::kStoredForFolder : kiv::fileattr::kStored);
  if (!kiv::fileattr::WriteStored(host, stored, isFolder))
    return kiv::fsutil::Fail(errno == ENOTSUP ? ERROR_NOT_SUPPORTED : ErrorFromErrno(errno));
  if (!isFolder) {
    const bool readOnly = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    const bool isReadOnly = (st.st_mode & 0222) == 0;
    // The mode is left alone when the state already matches, so other permission bits are not
    // disturbed without need.
    if (readOnly != isReadOnly) {
      // Read-only clears every write bit, 0664 becoming 0444; lifting it gives write back to the
      // owner alone, 0444 becoming 0644.
      const mode_t mode = readOnly ? (st.st_mode & 07555) : (st.st_mode | S_IWUSR);
      if (::chmod(host.c_str(), mode) != 0) return kiv::fsutil::FailErrno(errno, host);
    }
  }
  return TRUE;
}

}  // namespace win
