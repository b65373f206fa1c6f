#include "install_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "setup/file_change.h"

namespace kiv::setup {
namespace {

constexpr char16_t kTemporarySuffix[] = u".kivtmp";

// On the terminal a file named ".exe" runs by its name; on the host it needs its execute bits.
bool IsProgram(std::u16string_view name) {
  return name.size() >= 4 && kiv::text::EqualsNoCase(name.substr(name.size() - 4), u".exe");
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The temporary file through the platform's calls, whole and runnable where it must be.
bool WriteTemporary(const std::u16string& temporary, std::u16string_view target, std::span<const std::uint8_t> bytes) {
  const win::HANDLE file =
      win::CreateFile(temporary.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return false;
  win::DWORD written = 0;
  const bool whole = win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  win::CloseHandle(file);
  if (!whole || !IsProgram(target)) return whole;
  const auto host = kiv::process::HostPathOf(temporary);
  return host && ::chmod(host->c_str(), 0755) == 0;
}

// Renames the written temporary file over the target; the temporary file goes when that fails.
bool ReplaceWithTemporary(const std::u16string& temporary, const std::u16string& target) {
  if (win::MoveFileEx(temporary.c_str(), target.c_str(), win::MOVEFILE_REPLACE_EXISTING)) return true;
  // A read-only target refuses the rename; the installer overwrites what it installs.
  const win::DWORD attributes = win::GetFileAttributes(target.c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_READONLY) != 0) {
    FileChange();
    win::SetFileAttributes(target.c_str(), attributes & ~win::FILE_ATTRIBUTE_READONLY);
    FileChange();
    if (win::MoveFileEx(temporary.c_str(), target.c_str(), win::MOVEFILE_REPLACE_EXISTING)) return true;
  }
  FileChange();
  win::DeleteFile(temporary.c_str());
  return false;
}

// A name the host folder holds exactly as the terminal names it: Windows drops trailing dots
// and blanks, and text that is no valid UTF-16 has no host name of its own.
bool HasPlainHostName(std::u16string_view name) {
  if (name.empty() || name.back() == u'.' || name.back() == u' ' || name.find(u'/') != std::u16string_view::npos)
    return false;
  bool lossy = false;
  kiv::text::Utf16ToUtf8(name, &lossy);
  return !lossy;
}

}  // namespace

bool WriteInPlace(const std::u16string& target, std::span<const std::uint8_t> bytes) {
  const std::u16string temporary = target + kTemporarySuffix;
  FileChange();
  if (!WriteTemporary(temporary, target, bytes)) {
    FileChange();
    win::DeleteFile(temporary.c_str());
    return false;
  }
  FileChange();
  return ReplaceWithTemporary(temporary, target);
}

InstallFolder::InstallFolder(std::u16string folder) : folder_(std::move(folder)) {
  const auto resolved = kiv::machine::Resolve(folder_);
  if (!resolved) return;
  host_.reset(kiv::machine::OpenBeneath(*resolved, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!host_) return;
  kiv::UniqueFd listing(::dup(host_.get()));
  DIR* dir = listing ? ::fdopendir(listing.get()) : nullptr;
  if (dir == nullptr) {
    host_.reset();
    return;
  }
  listing.release();  // the stream owns it now
  while (const dirent* entry = ::readdir(dir)) held_.insert(kiv::text::ToUpper(kiv::text::Utf8ToUtf16(entry->d_name)));
  ::closedir(dir);
}

bool InstallFolder::Write(std::u16string_view name, std::span<const std::uint8_t> bytes) {
  const std::u16string target = folder_ + u"\\" + std::u16string(name);
  std::u16string upper = kiv::text::ToUpper(name);
  if (!host_ || held_.count(upper) != 0 || !HasPlainHostName(name)) {
    if (!WriteInPlace(target, bytes)) return false;
    held_.insert(std::move(upper));
    return true;
  }
  const std::string hostName = kiv::text::Utf16ToUtf8(name);
  const std::string hostTemporary = hostName + ".kivtmp";
  const std::u16string temporary = target + kTemporarySuffix;
  FileChange();
  bool whole = false;
  if (kiv::UniqueFd file(::openat(host_.get(), hostTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0666));
      file) {
    whole = WriteAll(file.get(), bytes) && (!IsProgram(name) || ::fchmod(file.get(), 0755) == 0);
    whole = ::close(file.release()) == 0 && whole;
  } else {
    // What an interrupted run left at the temporary name meets the platform's rules.
    whole = WriteTemporary(temporary, target, bytes);
  }
  if (!whole) {
    FileChange();
    win::DeleteFile(temporary.c_str());
    return false;
  }
  FileChange();
  if (::renameat2(host_.get(), hostTemporary.c_str(), host_.get(), hostName.c_str(), RENAME_NOREPLACE) != 0 &&
      !ReplaceWithTemporary(temporary, target)) {
    // Taken since the folder was listed (or a file system without the no-replace rename).
    return false;
  }
  held_.insert(std::move(upper));
  return true;
}

}  // namespace kiv::setup
