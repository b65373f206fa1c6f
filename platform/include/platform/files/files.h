// Files and folders with Win32 signatures. Paths are Windows path text of this machine
// (see hostpath.h) and never lead out of their drive, share or device root.
//
// Attributes: READONLY of a file is its write permission bits (chmod a-w), and our own calls
// enforce it as Windows does (opening for write, truncating, deleting, replacing), also for
// root, whom the kernel would let through. HIDDEN, SYSTEM, ARCHIVE, TEMPORARY, OFFLINE and
// NOT_CONTENT_INDEXED (and READONLY of a folder) are kept in the extended attribute
// "user.kiv.attributes"; without it a file has ARCHIVE, as Windows gives new files, and a
// folder has none.
//
// Share modes hold between every open of this layer, across processes: each open marks the
// file with open-file-description locks (see sharing.cpp), so an open that the share modes
// of another refuse fails with ERROR_SHARING_VIOLATION; so do DeleteFile and MoveFile of a
// file that is open without FILE_SHARE_DELETE.
//
// Symbolic links: a link that stays below the root works as its target; one that leads out
// fails with ERROR_ACCESS_DENIED, except that DeleteFile, MoveFile and RemoveDirectory act on
// the link itself. FindFirstFile lists a link to a folder (or out of the root) as a file with
// FILE_ATTRIBUTE_REPARSE_POINT, so recursive copies and deletes never descend through one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/clock/filetime.h"
#include "platform/base/types.h"

namespace win {

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD GENERIC_ALL = 0x10000000u;
inline constexpr DWORD DELETE = 0x00010000u;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x4;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x100;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr DWORD FILE_ATTRIBUTE_OFFLINE = 0x1000;
inline constexpr DWORD FILE_ATTRIBUTE_NOT_CONTENT_INDEXED = 0x2000;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

// Accepted hints; they change nothing here.
inline constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000u;
inline constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000u;
inline constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;

inline constexpr DWORD MOVEFILE_REPLACE_EXISTING = 0x1;
inline constexpr DWORD MOVEFILE_COPY_ALLOWED = 0x2;
inline constexpr DWORD MOVEFILE_WRITE_THROUGH = 0x8;

// Asynchronous I/O does not exist here: every lpOverlapped must be null.
struct OVERLAPPED;

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes = 0;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh = 0;
  DWORD nFileSizeLow = 0;
  DWORD dwReserved0 = 0;
  DWORD dwReserved1 = 0;
  char16_t cFileName[MAX_PATH] = {};
  char16_t cAlternateFileName[14] = {};  // always empty: no 8.3 names
};

// Dispositions as on Windows: CREATE_NEW on an existing file fails with ERROR_FILE_EXISTS;
// CREATE_ALWAYS and OPEN_ALWAYS on an existing file succeed with ERROR_ALREADY_EXISTS as
// last error (0 when they created it); CREATE_ALWAYS over a HIDDEN or SYSTEM file that the
// new attributes do not repeat fails with ERROR_ACCESS_DENIED. Folders cannot be opened.
// Creation time is the host's birth time where it has one, else the modification time.
HANDLE CreateFile(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                  LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                  DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              OVERLAPPED* lpOverlapped);
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite, DWORD* lpNumberOfBytesWritten,
               OVERLAPPED* lpOverlapped);
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh, DWORD dwMoveMethod);
DWORD GetFileSize(HANDLE hFile, DWORD* lpFileSizeHigh);
BOOL SetEndOfFile(HANDLE hFile);
BOOL FlushFileBuffers(HANDLE hFile);
BOOL GetFileTime(HANDLE hFile, FILETIME* lpCreationTime, FILETIME* lpLastAccessTime, FILETIME* lpLastWriteTime);
// The creation time cannot be set on the host and is ignored.
BOOL SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                 const FILETIME* lpLastWriteTime);

// Entries are listed as they were when FindFirstFile ran, "." and ".." first (a PC's
// non-root folders only: a terminal has none), the rest in case-insensitive name order.
// No match: ERROR_FILE_NOT_FOUND; a missing folder: ERROR_PATH_NOT_FOUND.
HANDLE FindFirstFile(LPCWSTR lpFileName, WIN32_FIND_DATA* lpFindFileData);
BOOL FindNextFile(HANDLE hFindFile, WIN32_FIND_DATA* lpFindFileData);
BOOL FindClose(HANDLE hFindFile);

BOOL DeleteFile(LPCWSTR lpFileName);
// Keeps the modification time and the attributes (read-only too) and adds ARCHIVE; the copy
// appears at once, complete, through a temporary file renamed into place.
BOOL CopyFile(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// Never replaces an existing target (ERROR_ALREADY_EXISTS); a file moves to another file
// system by copy and delete; a folder cannot (ERROR_NOT_SAME_DEVICE).
BOOL MoveFile(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
BOOL MoveFileEx(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);

DWORD GetFileAttributes(LPCWSTR lpFileName);
BOOL SetFileAttributes(LPCWSTR lpFileName, DWORD dwFileAttributes);

BOOL CreateDirectory(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectory(LPCWSTR lpPathName);
// DirPath in the ANSI code page; creates every missing folder up to its last backslash.
BOOL MakeSureDirectoryPathExists(LPCSTR DirPath);

// "C:\Temp\" on a PC, "\Temp\" on a terminal; created when missing.
DWORD GetTempPath(DWORD nBufferLength, LPWSTR lpBuffer);
// <path>\<first three of prefix><hex number>.tmp; with uUnique 0 a free number is chosen and
// the file created empty.
UINT GetTempFileName(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);

}  // namespace win

namespace kiv::files {

// Whole-file helpers on host paths for this layer's and the programs' own stores (callers
// map Windows paths with machine::ToHostPath first). They take no part in share modes.
// Failures set the Win32 last error.
bool ReadAll(const std::filesystem::path& host, std::string& bytes);
// Writes a temporary file in the same folder, flushes it to disk and renames it over `host`,
// so readers see the old or the new content, never a mix. An existing target keeps its
// permissions and attributes; a read-only one is refused with ERROR_ACCESS_DENIED.
bool WriteAllAtomic(const std::filesystem::path& host, std::string_view bytes);

// WriteAllAtomic in two steps, for a writer that must tell a file that cannot be created from
// one that cannot be written: Create makes the temporary file beside `host` (false, with the
// last error, when it cannot: a missing folder, a name the file system refuses, a read-only
// file or a folder in the way); Commit writes the bytes and puts the file in place (false with
// the last error). A file never committed leaves nothing behind.
class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();

  bool Create(const std::filesystem::path& host);
  bool Commit(std::string_view bytes);

 private:
  std::filesystem::path host_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool existed_ = false;
  unsigned mode_ = 0;
};

}  // namespace kiv::files
