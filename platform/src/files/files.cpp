// File handles: CreateFile and the calls on its handles.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>

#include "files/fileattr.h"
#include "machine/fsutil.h"
#include "platform/base/handles.h"
#include "platform/machine/hostpath.h"
#include "platform/base/lasterror.h"
#include "platform/base/unique_fd.h"
#include "platform/files/stream.h"
#include "platform/machine/machine.h"
#include "files/sharing.h"

namespace kiv::files {
namespace {

struct File : handles::Object {
  File(UniqueFd f, win::DWORD a) : fd(std::move(f)), access(a) {}
  UniqueFd fd;
  win::DWORD access;

  bool CanRead() const { return (access & (win::GENERIC_READ | win::GENERIC_ALL)) != 0; }
  bool CanWrite() const { return (access & (win::GENERIC_WRITE | win::GENERIC_ALL)) != 0; }
};

// The file of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<File> FileOf(win::HANDLE h) {
  auto file = handles::Get<File>(h);
  if (!file) win::SetLastError(win::ERROR_INVALID_HANDLE);
  return file;
}

win::HANDLE FailHandle(win::DWORD code) {
  win::SetLastError(code);
  return win::INVALID_HANDLE_VALUE;
}

std::atomic<DeviceOpener> g_deviceOpener{nullptr};

bool IsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

std::u16string UpperText(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = Upper(c);
  return out;
}

bool Creates(win::DWORD disposition) {
  return disposition == win::CREATE_NEW || disposition == win::CREATE_ALWAYS || disposition == win::OPEN_ALWAYS;
}

// Opens an existing file or creates a new one, telling which happened; the flags without
// O_CREAT. Retries when another process creates or deletes the file in between.
UniqueFd OpenOrCreate(const kiv::machine::HostPath& host, int flags, win::DWORD disposition, bool& created) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (disposition != win::CREATE_NEW) {
      UniqueFd fd(kiv::machine::OpenBeneath(host, flags));
      if (fd || errno != ENOENT || !Creates(disposition)) {
        created = false;
        return fd;
      }
    }
    UniqueFd fd(kiv::machine::OpenBeneath(host, flags | O_CREAT | O_EXCL, 0666));
    if (fd || errno != EEXIST || disposition == win::CREATE_NEW) {
      created = static_cast<bool>(fd);
      return fd;
    }
  }
  return UniqueFd();
}

}  // namespace

std::optional<std::u16string> DeviceNameOf(std::u16string_view path) {
  if (path.size() == 5 && IsAsciiLetter(path[0]) && IsAsciiLetter(path[1]) && IsAsciiLetter(path[2]) &&
      path[3] >= u'0' && path[3] <= u'9' && path[4] == u':')
    return UpperText(path.substr(0, 4));
  if (kiv::machine::Current().kind != kiv::machine::Kind::PC) return std::nullopt;
  if (path.starts_with(u"\\\\.\\")) {
    const auto name = path.substr(4);
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string_view::npos) return std::nullopt;
    return UpperText(name);
  }
  if (path.size() == 4 && UpperText(path.substr(0, 3)) == u"COM" && path[3] >= u'1' && path[3] <= u'9')
    return UpperText(path);
  return std::nullopt;
}

void SetDeviceOpener(DeviceOpener opener) { g_deviceOpener.store(opener); }

}  // namespace kiv::files

namespace win {

using kiv::files::File;
using kiv::files::FileOf;
using kiv::fsutil::Fail;
using kiv::fsutil::FailErrno;

HANDLE CreateFile(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES,
                  DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  using kiv::files::FailHandle;
  if (lpFileName == nullptr || dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING)
    return FailHandle(ERROR_INVALID_PARAMETER);
  const bool wantsWrite = (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL)) != 0;
  const bool wantsDelete = (dwDesiredAccess & (DELETE | GENERIC_ALL)) != 0;
  if (dwCreationDisposition == TRUNCATE_EXISTING && !wantsWrite) return FailHandle(ERROR_INVALID_PARAMETER);

  if (const auto device = kiv::files::DeviceNameOf(lpFileName)) {
    // Devices exist or not; none is created, emptied or replaced by opening it.
    const auto opener = kiv::files::g_deviceOpener.load();
    if (opener == nullptr || dwCreationDisposition != OPEN_EXISTING) return FailHandle(ERROR_FILE_NOT_FOUND);
    return opener(*device, dwDesiredAccess, dwShareMode);
  }

  DWORD error = ERROR_SUCCESS;
  const auto resolved = kiv::machine::Resolve(lpFileName, &error);
  if (!resolved) return FailHandle(error);
  const auto& host = resolved->path;

  // Share-mode marks are read locks, so a writer opens for reading too; O_NONBLOCK keeps a
  // FIFO from blocking the open (it is refused below).
  const bool truncates = dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
  const int baseFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool created = false;
  kiv::UniqueFd fd = kiv::files::OpenOrCreate(*resolved, baseFlags | (wantsWrite || truncates ? O_RDWR : O_RDONLY),
                                              dwCreationDisposition, created);
  if (!fd && errno == EACCES && wantsWrite)
    fd = kiv::files::OpenOrCreate(*resolved, baseFlags | O_WRONLY, dwCreationDisposition, created);
  if (!fd) {
    if (errno == EEXIST) return FailHandle(ERROR_FILE_EXISTS);
    if (errno == EXDEV) return FailHandle(ERROR_ACCESS_DENIED);  // a link swapped in leads off the machine
    return FailHandle(kiv::fsutil::ErrorFor(errno, host));
  }
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);

  const auto info = kiv::fileattr::InfoOf(fd.get());
  if (!info) return FailHandle(ErrorFromErrno(errno));
  if (!S_ISREG(info->mode)) return FailHandle(ERROR_ACCESS_DENIED);
  if (!created) {
    if (kiv::fileattr::IsReadOnlyFile(*info) && (wantsWrite || wantsDelete || truncates))
      return FailHandle(ERROR_ACCESS_DENIED);
    // Windows refuses to overwrite a hidden or system file with one that would lose the mark.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if (dwCreationDisposition == CREATE_ALWAYS && (info->attributes & kKept & ~dwFlagsAndAttributes) != 0)
      return FailHandle(ERROR_ACCESS_DENIED);
  }
  if (!kiv::sharing::Claim(fd.get(), dwDesiredAccess, dwShareMode)) return FailHandle(ERROR_SHARING_VIOLATION);

  if (!created && truncates && ::ftruncate(fd.get(), 0) != 0) return FailHandle(ErrorFromErrno(errno));
  if (created || dwCreationDisposition == CREATE_ALWAYS) {
    // New contents get the requested attributes plus ARCHIVE, as on Windows. Best effort: a
    // file system without extended attributes still gets the file.
    const DWORD stored = (dwFlagsAndAttributes & kiv::fileattr::kStored) | FILE_ATTRIBUTE_ARCHIVE;
    kiv::fileattr::WriteStored(fd.get(), stored, false);
    if ((dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0) ::fchmod(fd.get(), info->mode & 07555);
  }

  const HANDLE h = kiv::handles::Insert(std::make_shared<File>(std::move(fd), dwDesiredAccess));
  const bool existed = !created && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              OVERLAPPED* lpOverlapped) {
  const auto object = kiv::handles::Find(hFile);
  const auto file = std::dynamic_pointer_cast<File>(object);
  const auto stream = std::dynamic_pointer_cast<kiv::files::Stream>(object);
  if (!file && !stream) return Fail(ERROR_INVALID_HANDLE);
  if (lpOverlapped != nullptr || lpNumberOfBytesRead == nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0))
    return Fail(ERROR_INVALID_PARAMETER);
  *lpNumberOfBytesRead = 0;
  if (stream) return stream->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
  if (!file->CanRead()) return Fail(ERROR_ACCESS_DENIED);
  auto* out = static_cast<char*>(lpBuffer);
  while (*lpNumberOfBytesRead < nNumberOfBytesToRead) {
    const ssize_t n = ::read(file->fd.get(), out + *lpNumberOfBytesRead, nNumberOfBytesToRead - *lpNumberOfBytesRead);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno == EIO ? ERROR_READ_FAULT : ErrorFromErrno(errno));
    if (n == 0) break;  // end of file: success with fewer bytes
    *lpNumberOfBytesRead += static_cast<DWORD>(n);
  }
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               OVERLAPPED* lpOverlapped) {
  const auto object = kiv::handles::Find(hFile);
  const auto file = std::dynamic_pointer_cast<File>(object);
  const auto stream = std::dynamic_pointer_cast<kiv::files::Stream>(object);
  if (!file && !stream) return Fail(ERROR_INVALID_HANDLE);
  if (lpOverlapped != nullptr || lpNumberOfBytesWritten == nullptr ||
      (lpBuffer == nullptr && nNumberOfBytesToWrite > 0))
    return Fail(ERROR_INVALID_PARAMETER);
  *lpNumberOfBytesWritten = 0;
  if (stream) return stream->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  const auto* in = static_cast<const char*>(lpBuffer);
  while (*lpNumberOfBytesWritten < nNumberOfBytesToWrite) {
    const ssize_t n =
        ::write(file->fd.get(), in + *lpNumberOfBytesWritten, nNumberOfBytesToWrite - *lpNumberOfBytesWritten);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(errno == EIO ? ERROR_WRITE_FAULT : ErrorFromErrno(errno));
    *lpNumberOfBytesWritten += static_cast<DWORD>(n);
  }
  return TRUE;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  const auto file = FileOf(hFile);
  if (!file) return INVALID_SET_FILE_POINTER;
  // Without a high part the distance is a signed 32-bit value; with one, the two halves form
  // a signed 64-bit distance.
  const std::int64_t distance =
      lpDistanceToMoveHigh == nullptr
          ? static_cast<std::int64_t>(lDistanceToMove)
          : static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                      static_cast<std::uint32_t>(lDistanceToMove));
  std::int64_t base = 0;
  switch (dwMoveMethod) {
    case FILE_BEGIN: break;
    case FILE_CURRENT: base = ::lseek(file->fd.get(), 0, SEEK_CUR); break;
    case FILE_END: {
      struct stat st {};
      base = ::fstat(file->fd.get(), &st) == 0 ? st.st_size : -1;
      break;
    }
    default: Fail(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    Fail(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  const std::int64_t target = base + distance;
  if (target < 0) {
    Fail(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh == nullptr && target > 0xFFFFFFFELL) {  // would not fit the result
    Fail(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(file->fd.get(), static_cast<off_t>(target), SEEK_SET) < 0) {
    Fail(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh != nullptr) *lpDistanceToMoveHigh = static_cast<LONG>(target >> 32);
  const auto low = static_cast<DWORD>(target);
  // Callers tell a real position 0xFFFFFFFF from failure by the last error.
  if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS);
  return low;
}

DWORD GetFileSize(HANDLE hFile, DWORD* lpFileSizeHigh) {
  const auto file = FileOf(hFile);
  if (!file) return INVALID_FILE_SIZE;
  struct stat st {};
  if (::fstat(file->fd.get(), &st) != 0) {
    Fail(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (lpFileSizeHigh != nullptr) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  const auto low = static_cast<DWORD>(size);
  if (low == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
  return low;
}

BOOL SetEndOfFile(HANDLE hFile) {
  const auto file = FileOf(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  const off_t position = ::lseek(file->fd.get(), 0, SEEK_CUR);
  if (position < 0 || ::ftruncate(file->fd.get(), position) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  if (const auto stream = kiv::handles::Get<kiv::files::Stream>(hFile)) return stream->Flush();
  const auto file = FileOf(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  if (::fsync(file->fd.get()) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime, FILETIME* lpLastWriteTime) {
  const auto file = FileOf(hFile);
  if (!file) return FALSE;
  const auto info = kiv::fileattr::InfoOf(file->fd.get());
  if (!info) return Fail(ErrorFromErrno(errno));
  if (lpCreationTime != nullptr) *lpCreationTime = info->creation;
  if (lpLastAccessTime != nullptr) *lpLastAccessTime = info->lastAccess;
  if (lpLastWriteTime != nullptr) *lpLastWriteTime = info->lastWrite;
  return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime) {
  const auto file = FileOf(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) return Fail(ERROR_ACCESS_DENIED);
  timespec times[2];
  times[0] = lpLastAccessTime != nullptr ? kiv::filetime::ToTimespec(*lpLastAccessTime) : timespec{0, UTIME_OMIT};
  times[1] = lpLastWriteTime != nullptr ? kiv::filetime::ToTimespec(*lpLastWriteTime) : timespec{0, UTIME_OMIT};
  if (::futimens(file->fd.get(), times) != 0) return Fail(ErrorFromErrno(errno));
  return TRUE;
}

}  // namespace win
