// Path-level file calls: delete, copy, move, folders, temporary names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "files/fileattr.h"
#include "machine/fsutil.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/base/handles.h"
#include "platform/machine/hostpath.h"
#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"
#include "platform/files/pathstr.h"
#include "platform/text/text.h"
#include "files/sharing.h"

namespace kiv::files {
namespace {

namespace fs = std::filesystem;
using fsutil::Fail;
using fsutil::FailErrno;

// Offering every kind of sharing means that only what the other opens refuse can stand in the way.
constexpr win::DWORD kShareAll = win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE;

// Whether an open with this access and share mode would be allowed on the file at `host`
// (a regular file; anything that cannot be opened to look is allowed).
bool OpenAllowed(const fs::path& host, win::DWORD access, win::DWORD share) {
  // O_NOFOLLOW makes the open of a link fail, so a link counts as allowed, and O_NONBLOCK avoids
  // waiting on a pipe.
  UniqueFd fd(::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  return !fd || sharing::Allowed(fd.get(), access, share);
}

// Inode numbers are unique only within one device, so both fields must match. This also recognises
// two hard links to one file.
bool SameObject(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A copy of the open file `src` in a temporary file beside `target`: the same bytes,
// permission bits, stored attributes and modification time. A copy made by CopyFile gains
// ARCHIVE and a new access time, as on Windows; a file moved across file systems keeps both.
std::optional<fs::path> CopyToTempBeside(int src, const fs::path& target, bool asCopy) {
  struct stat st {};
  if (::fstat(src, &st) != 0) return std::nullopt;
  fs::path temp;
  // The temporary file sits beside the target so that the caller's final rename stays within one
  // file system.
  UniqueFd out = fsutil::CreateTempBeside(target, temp);
  if (!out) {
    win::SetLastError(fsutil::ErrorFor(errno, target));
    return std::nullopt;
  }
  win::DWORD stored = fileattr::ReadStored(src).value_or(fileattr::DefaultStored(false)) & fileattr::kStored;
  if (asCopy) stored |= win::FILE_ATTRIBUTE_ARCHIVE;
  // The order is access time, then modification time. They are applied after the data is copied,
  // since writing would move the modification time again.
  const timespec times[2] = {asCopy ? timespec{0, UTIME_NOW} : st.st_atim, st.st_mtim};
  const bool ok = fsutil::CopyData(src, out.get()) && ::fchmod(out.get(), st.st_mode & 07777) == 0 &&
                  ::futimens(out.get(), times) == 0;
  // On failure the temporary file is removed here; on success the caller owns the returned path
  // and must rename or unlink it.
  if (!ok) {
    win::SetLastError(errno == ENOSPC ? win::ERROR_DISK_FULL : win::ErrorFromErrno(errno));
    ::unlink(temp.c_str());
    return std::nullopt;
  }
  fileattr::WriteStored(out.get(), stored, false);  // best effort, as when creating a file
  return temp;
}

// Resolves a caller's path and sets the last error itself on failure, so callers just return FALSE
// when they get nothing.
std::optional<machine::HostPath> ResolveOrFail(win::LPCWSTR path, machine::Follow follow) {
  if (path == nullptr) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  win::DWORD error = win::ERROR_SUCCESS;
  auto resolved = machine::Resolve(path, &error, follow);
  if (!resolved) win::SetLastError(error);
  return resolved;
}

// The last name of a resolved path as the caller wrote it: a rename that changes only the
// case of a name must give the file the new spelling.
fs::path AsWritten(const machine::HostPath& p) {
  return p.path.parent_path() / text::Utf16ToUtf8(path::FindFileName(p.windows));
}

// Checks both names, tries a rename, and falls back to copy and delete only when the rename
// reports another file system. Links are not followed, so moving a link moves the link itself.
win::BOOL Move(win::LPCWSTR from, win::LPCWSTR to, win::DWORD flags) {
  const auto src = ResolveOrFail(from, machine::Follow::No);
  if (!src) return win::FALSE;
  const auto dst = ResolveOrFail(to, machine::Follow::No);
  if (!dst) return win::FALSE;
  if (src->isRoot || dst->isRoot) return Fail(win::ERROR_ACCESS_DENIED);
  struct stat srcStat {};
  if (::lstat(src->path.c_str(), &srcStat) != 0) return FailErrno(errno, src->path);
  if (S_ISREG(srcStat.st_mode) && !OpenAllowed(src->path, win::DELETE, kShareAll))
    return Fail(win::ERROR_SHARING_VIOLATION);

  const bool replace = (flags & win::MOVEFILE_REPLACE_EXISTING) != 0;
  fs::path target = dst->path;
  struct stat dstStat {};
  if (::lstat(target.c_str(), &dstStat) == 0) {
    // Both names led to the same existing entry. Moving "readme.txt" to "README.TXT" can end here,
    // and AsWritten then supplies the new spelling; if the spelling is the same too, there is
    // nothing to do.
    if (target == src->path) {
      target = AsWritten(*dst);
      if (target == src->path) return win::TRUE;
      // The no-replace form keeps a different file that already has exactly the new spelling from
      // being overwritten.
      const int rc = fsutil::RenameNoReplace(src->path, target);
      return rc == 0 ? win::TRUE : FailErrno(rc, target);
    }
    // rename itself ignores the target's read-only state and Windows sharing, so the refusals
    // Windows callers expect are made before it.
    if (!replace) return Fail(win::ERROR_ALREADY_EXISTS);
    const auto dstInfo = fileattr::InfoOf(target, false);
    if (S_ISDIR(dstStat.st_mode) || S_ISDIR(srcStat.st_mode) || (dstInfo && fileattr::IsReadOnlyFile(*dstInfo)))
      return Fail(win::ERROR_ACCESS_DENIED);
    if (S_ISREG(dstStat.st_mode) && !OpenAllowed(target, win::DELETE, kShareAll))
      return Fail(win::ERROR_SHARING_VIOLATION);
  }

  // Returns 0 or an errno value. It serves both the direct rename and the one from the temporary
  // copy, so both obey the same replace rule.
  auto renameTo = [&](const fs::path& from) {
    if (replace) return ::rename(from.c_str(), target.c_str()) == 0 ? 0 : errno;
    return fsutil::RenameNoReplace(from, target);
  };
  const int rc = renameTo(src->path);
  if (rc == 0) return win::TRUE;
  // The target may have appeared after the lstat above; the no-replace rename notices that.
  if (rc == EEXIST || rc == ENOTEMPTY) return Fail(win::ERROR_ALREADY_EXISTS);
  if (rc != EXDEV) return FailErrno(rc, target);

  // Another file system: a file is copied and the original deleted; a folder cannot move.
  if (!S_ISREG(srcStat.st_mode) || (flags & win::MOVEFILE_COPY_ALLOWED) == 0) return Fail(win::ERROR_NOT_SAME_DEVICE);
  UniqueFd in(::open(src->path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in) return FailErrno(errno, src->path);
  // Passing false keeps the original's access time and stored attributes, because this is still a
  // move.
  const auto temp = CopyToTempBeside(in.get(), target, false);
  if (!temp) return win::FALSE;
  // The original is deleted only after the copy has its final name, so a failure up to here leaves
  // the source untouched.
  if (const int moved = renameTo(*temp); moved != 0) {
    ::unlink(temp->c_str());
    return moved == EEXIST ? Fail(win::ERROR_ALREADY_EXISTS) : FailErrno(moved, target);
  }
  if (::unlink(src->path.c_str()) != 0) {
    // The unlink below may change errno, so the reason for the failure is saved first.
    const int err = errno;
    ::unlink(target.c_str());  // one file, not two: the move did not happen
    return FailErrno(err, src->path);
  }
  return win::TRUE;
}

// Digits come out lowest first and are inserted at the front, without leading zeros: 0x1A3F gives
// "1A3F". The do-while makes 0 give "0" rather than an empty string.
std::u16string Hex(win::UINT value) {
  constexpr std::u16string_view kDigits = u"0123456789ABCDEF";
  std::u16string text;
  do {
    text.insert(text.begin(), kDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  return text;
}

}  // namespace
}  // namespace kiv::files

namespace win {

using kiv::files::ResolveOrFail;
using kiv::fsutil::Fail;
using kiv::fsutil::FailErrno;
using kiv::machine::Follow;

// Links are not followed, so deleting a link leaves its target alone.
BOOL DeleteFile(LPCWSTR lpFileName) {
  const auto target = ResolveOrFail(lpFileName, Follow::No);
  if (!target) return FALSE;
  const auto info = kiv::fileattr::InfoOf(target->path, false);
  if (!info) return FailErrno(errno, target->path);
  // unlink asks for permission on the folder, not on the file, so a read-only file would be
  // deleted without this test.
  if ((info->attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || kiv::fileattr::IsReadOnlyFile(*info))
    return Fail(ERROR_ACCESS_DENIED);
  if (S_ISREG(info->mode) && !kiv::files::OpenAllowed(target->path, DELETE, kiv::files::kShareAll))
    return Fail(ERROR_SHARING_VIOLATION);
  if (::unlink(target->path.c_str()) != 0) return FailErrno(errno, target->path);
  return TRUE;
}

// Copies into a temporary file beside the destination and renames it into place, so the
// destination name never shows a half-written file. The source is followed through links; a link
// at the destination is not.
BOOL CopyFile(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  const auto src = ResolveOrFail(lpExistingFileName, Follow::Yes);
  if (!src) return FALSE;
  const auto dst = ResolveOrFail(lpNewFileName, Follow::No);
  if (!dst) return FALSE;

  // O_NONBLOCK keeps a pipe from blocking the open; the regular-file test on the descriptor then
  // refuses it.
  kiv::UniqueFd in(::open(src->path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!in) return FailErrno(errno, src->path);
  struct stat srcStat {};
  if (::fstat(in.get(), &srcStat) != 0) return Fail(ErrorFromErrno(errno));
  if (!S_ISREG(srcStat.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  // Windows reads the source sharing only reading: a file open for writing elsewhere is busy.
  if (!kiv::sharing::Allowed(in.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE))
    return Fail(ERROR_SHARING_VIOLATION);

  struct stat dstStat {};
  if (::lstat(dst->path.c_str(), &dstStat) == 0) {
    // Comes before the bFailIfExists test, so copying a file onto itself reports a sharing
    // violation whichever way that flag is set.
    if (kiv::files::SameObject(srcStat, dstStat)) return Fail(ERROR_SHARING_VIOLATION);
    if (bFailIfExists) return Fail(ERROR_FILE_EXISTS);
    // The rename below would replace a read-only file without complaint, so that is refused here,
    // along with folders.
    const auto dstInfo = kiv::fileattr::InfoOf(dst->path, false);
    if (S_ISDIR(dstStat.st_mode) || (dstInfo && kiv::fileattr::IsReadOnlyFile(*dstInfo)))
      return Fail(ERROR_ACCESS_DENIED);
    // Asks for write access while sharing nothing, the strictest request, so a destination in use
    // elsewhere is reported as busy.
    if (S_ISREG(dstStat.st_mode) && !kiv::files::OpenAllowed(dst->path, GENERIC_WRITE, 0))
      return Fail(ERROR_SHARING_VIOLATION);
  }

  const auto temp = kiv::files::CopyToTempBeside(in.get(), dst->path, true);
  if (!temp) return FALSE;
  // With bFailIfExists the rename itself must refuse an existing name, since one may have been
  // created after the lstat above.
  const int rc = bFailIfExists ? kiv::fsutil::RenameNoReplace(*temp, dst->path)
                               : (::rename(temp->c_str(), dst->path.c_str()) == 0 ? 0 : errno);
  if (rc != 0) {
    ::unlink(temp->c_str());
    return rc == EEXIST ? Fail(ERROR_FILE_EXISTS) : FailErrno(rc, dst->path);
  }
  return TRUE;
}

BOOL MoveFile(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  // No replace flag is passed, so an existing target gives ERROR_ALREADY_EXISTS; a file may still
  // cross file systems by being copied.
  return kiv::files::Move(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileEx(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  return kiv::files::Move(lpExistingFileName, lpNewFileName, dwFlags);
}

BOOL CreateDirectory(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  const auto folder = ResolveOrFail(lpPathName, Follow::No);
  if (!folder) return FALSE;
  if (folder->isRoot) return Fail(ERROR_ACCESS_DENIED);
  // The process umask reduces 0777 to the usual folder permissions.
  if (::mkdir(folder->path.c_str(), 0777) != 0) {
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    if (errno == ENOENT) return Fail(ERROR_PATH_NOT_FOUND);  // only the last level is created
    return FailErrno(errno, folder->path);
  }
  return TRUE;
}

BOOL RemoveDirectory(LPCWSTR lpPathName) {
  const auto folder = ResolveOrFail(lpPathName, Follow::No);
  if (!folder) return FALSE;
  if (folder->isRoot) return Fail(ERROR_ACCESS_DENIED);
  const auto info = kiv::fileattr::InfoOf(folder->path, false);
  if (!info) return FailErrno(errno, folder->path);
  // The information is about the name itself, so a link to a folder is not a folder here and gives
  // ERROR_DIRECTORY.
  if (!S_ISDIR(info->mode)) return Fail(ERROR_DIRECTORY);
  // A folder's READONLY lives in the extended attribute, which rmdir knows nothing about.
  if ((info->attributes & FILE_ATTRIBUTE_READONLY) != 0) return Fail(ERROR_ACCESS_DENIED);
  if (::rmdir(folder->path.c_str()) != 0) {
    // POSIX lets rmdir report a folder with contents by either of these codes.
    if (errno == ENOTEMPTY || errno == EEXIST) return Fail(ERROR_DIR_NOT_EMPTY);
    return FailErrno(errno, folder->path);
  }
  return TRUE;
}

// Only the part up to the last separator is taken as folders: "C:\a\b\c.txt" creates a and b,
// while "C:\a\b" creates just a. Levels made before a failure stay.
BOOL MakeSureDirectoryPathExists(LPCSTR DirPath) {
  if (DirPath == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const std::u16string text = kiv::codepage::AnsiToUtf16(DirPath);
  const auto cut = text.find_last_of(u"\\/");
  if (cut == std::u16string::npos) return TRUE;  // no folder named
  // The separator is kept, so "C:\file" is cut to "C:\" and not to the drive-relative "C:".
  const auto folder = ResolveOrFail(text.substr(0, cut + 1).c_str(), Follow::Yes);
  if (!folder) return FALSE;
  // Existing names were resolved (and checked to stay below the root); the rest is created
  // level by level as written.
  std::filesystem::path current = folder->root;
  struct stat st {};
  // The root itself is never created; it has to be a folder already.
  if (::stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
  for (const auto& name : folder->path.lexically_relative(folder->root)) {
    // The relative path is "." when the folder is the root itself, and a trailing separator gives
    // an empty last name.
    if (name.empty() || name == ".") continue;
    current /= name;
    if (::mkdir(current.c_str(), 0777) == 0) continue;
    if (errno != EEXIST) return FailErrno(errno, current);
    // EEXIST is also what mkdir reports for a file of that name, so the existing entry must prove
    // to be a folder, directly or through a link.
    if (::stat(current.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Fail(ERROR_PATH_NOT_FOUND);
  }
  return TRUE;
}

DWORD GetTempPath(DWORD nBufferLength, LPWSTR lpBuffer) {
  const std::u16string_view text =
      kiv::machine::Current().kind == kiv::machine::Kind::Terminal ? u"\\Temp\\" : u"C:\\Temp\\";
  // Every real machine has its temporary folder.
  if (const auto host = kiv::machine::ToHostPath(text)) ::mkdir(host->c_str(), 0777);
  // A missing or short buffer gets the size needed with the terminating null, success the length
  // without it: for "C:\Temp\" that is 9 against 8, so callers can tell the two apart.
  if (lpBuffer == nullptr || nBufferLength < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
  std::copy(text.begin(), text.end(), lpBuffer);
  lpBuffer[text.size()] = u'\0';
  return static_cast<DWORD>(text.size());
}

// Builds folder, up to three prefix characters, a hexadecimal number and ".tmp": "C:\Temp", "abcd"
// and 0x1F give "C:\Temp\abc1F.tmp". With uUnique 0 it looks for a free name and creates the file;
// otherwise it only forms the name.
UINT GetTempFileName(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (lpPathName == nullptr || lpTempFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base(lpPathName);
  kiv::path::AddBackslash(base);
  if (lpPrefixString != nullptr) base += std::u16string_view(lpPrefixString).substr(0, 3);
  auto nameFor = [&](UINT number) { return base + kiv::files::Hex(number) + u".tmp"; };
  auto store = [&](const std::u16string& name, UINT number) -> UINT {
    // The caller's buffer is taken to hold MAX_PATH characters, so the name must leave room for
    // the null.
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return 0;
    }
    std::copy(name.begin(), name.end(), lpTempFileName);
    lpTempFileName[name.size()] = u'\0';
    return number;
  };
  // Only the low 16 bits count, so 0x12345 becomes 2345 in the name and in the result.
  if (uUnique != 0) return store(nameFor(uUnique & 0xFFFF), uUnique & 0xFFFF);

  // Shared by all calls in the process and atomic, so threads draw different numbers; the clock
  // and process id make separate processes likely to start apart.
  static std::atomic<UINT> counter{static_cast<UINT>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ static_cast<UINT>(::getpid()))};
  for (UINT attempt = 0; attempt < 0xFFFF; ++attempt) {
    // Keeps the number within 1 to 0xFFFF, because a result of 0 means failure: a counter of
    // 0xFFFE gives 0xFFFF, and 0xFFFF gives 1.
    const UINT number = (counter++ % 0xFFFF) + 1;
    const std::u16string name = nameFor(number);
    // Checked before creating, so a name too long to return leaves no file behind; store sets the
    // error.
    if (name.size() >= MAX_PATH) return store(name, number);
    // CREATE_NEW tests and claims the name in one step, so two callers cannot get the same one.
    // The empty file stays after the handle is closed.
    const HANDLE h = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return store(name, number);
    }
    const DWORD error = GetLastError();
    // Only a taken name is worth another number; other errors would come back each time, so they
    // end the search.
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
    SetLastError(error == ERROR_PATH_NOT_FOUND ? ERROR_DIRECTORY : error);
    return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

}  // namespace win
