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
#include "setup/move_into_place.h"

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

bool InstallFolder::Stage(std::u16string_view name, std::span<const std::uint8_t> bytes) {
  const std::u16string target = folder_ + u"\\" + std::u16string(name);
  const std::u16string temporary = target + kTemporarySuffix;
  std::u16string upper = kiv::text::ToUpper(name);
  bool whole = false;
  FileChange();
  if (!host_ || held_.count(upper) != 0 || !HasPlainHostName(name)) {
    whole = WriteTemporary(temporary, target, bytes);
  } else if (kiv::UniqueFd file(::openat(host_.get(), (kiv::text::Utf16ToUtf8(name) + ".kivtmp").c_str(),
                                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
             file) {
    whole = WriteAll(file.get(), bytes) && (!IsProgram(name) || ::fchmod(file.get(), 0755) == 0);
    whole = ::close(file.release()) == 0 && whole;
    stagedOnHost_.insert(std::move(upper));
  } else {
    // What an interrupted run left at the temporary name meets the platform's rules.
    whole = WriteTemporary(temporary, target, bytes);
    stagedOnHost_.insert(std::move(upper));
  }
  if (!whole) {
    FileChange();
    win::DeleteFile(temporary.c_str());
  }
  return whole;
}

bool InstallFolder::Place(std::u16string_view name) {
  const std::u16string target = folder_ + u"\\" + std::u16string(name);
  const std::u16string temporary = target + kTemporarySuffix;
  FileChange();
  if (stagedOnHost_.count(kiv::text::ToUpper(name)) == 0) return ReplaceWithTemporary(temporary, target);
  const std::string hostName = kiv::text::Utf16ToUtf8(name);
  // A fresh name is taken only while it is still free (or on a file system without the
  // no-replace rename, by the platform's rules).
  return ::renameat2(host_.get(), (hostName + ".kivtmp").c_str(), host_.get(), hostName.c_str(), RENAME_NOREPLACE) == 0 ||
         ReplaceWithTemporary(temporary, target);
}

StagedInstallation::~StagedInstallation() {
  for (const File& file : files_) {
    if (file.placed) continue;
    const std::u16string temporary = file.folder->Path() + u"\\" + file.name + kTemporarySuffix;
    if (win::GetFileAttributes(temporary.c_str()) == win::INVALID_FILE_ATTRIBUTES) continue;
    FileChange();
    win::DeleteFile(temporary.c_str());
  }
}

bool StagedInstallation::Stage(const std::u16string& folder, std::u16string_view name,
                               std::span<const std::uint8_t> bytes, std::string* error) {
  auto it = folders_.find(kiv::text::ToUpper(folder));
  if (it == folders_.end()) {
    if (!CreateFolderLevels(folder)) {
      *error = "cannot make the folder " + kiv::text::Utf16ToUtf8(folder);
      return false;
    }
    it = folders_.emplace(kiv::text::ToUpper(folder), InstallFolder(folder)).first;
  }
  const std::u16string target = folder + u"\\" + std::u16string(name);
  File file{&it->second, std::u16string(name), std::nullopt};
  const win::DWORD attributes = win::GetFileAttributes(target.c_str());
  if (attributes != win::INVALID_FILE_ATTRIBUTES) {
    if ((attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *error = "cannot write " + kiv::text::Utf16ToUtf8(target) + " (a folder has its name)";
      return false;
    }
    // What the file replaces is kept, to be given back when the installation cannot finish.
    std::string old;
    const auto host = kiv::process::HostPathOf(target);
    if (!host || !kiv::files::ReadAll(*host, old)) {
      *error = "cannot read " + kiv::text::Utf16ToUtf8(target) + ", which it replaces";
      return false;
    }
    file.old = std::move(old);
    file.oldAttributes = attributes;
  }
  if (!it->second.Stage(name, bytes)) {
    *error = "cannot write " + kiv::text::Utf16ToUtf8(target);
    return false;
  }
  files_.push_back(std::move(file));
  return true;
}

bool StagedInstallation::Place(std::string* error) {
  for (auto file = files_.begin(); file != files_.end(); ++file) {
    if (file->folder->Place(file->name)) {
      file->placed = true;
      continue;
    }
    *error = "cannot put " + kiv::text::Utf16ToUtf8(file->folder->Path() + u"\\" + file->name) + " in its place";
    while (file != files_.begin()) TakeBack(*--file);
    return false;
  }
  return true;
}

void StagedInstallation::TakeBack(const File& file) {
  const std::u16string target = file.folder->Path() + u"\\" + file.name;
  if (!file.old) {
    FileChange();
    win::DeleteFile(target.c_str());
    return;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(file.old->data());
  WriteInPlace(target, std::span(bytes, file.old->size()));
  FileChange();
  win::SetFileAttributes(target.c_str(), file.oldAttributes);
}

}  // namespace kiv::setup
