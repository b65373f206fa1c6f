#include "log_folder.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/machine/hostpath.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"

namespace kiv::calltrace {
namespace {

// Entries that appear, go or move, and the watched folder itself going or moving.
constexpr std::uint32_t kEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool IsFolder(const std::filesystem::path& host) {
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The host folder of the trace folder. A terminal has no drive letters, so there the folder lies
// on a drive only when the machine's drive map names that letter: "[drives] C=device" gives a
// terminal the trace folder "C:\Temp" as its own "\Temp".
std::optional<std::filesystem::path> HostFolderOf(const kiv::machine::Settings& machine, std::u16string_view folder) {
  if (machine.kind != kiv::machine::Kind::Terminal) return kiv::machine::ToHostPath(folder);
  if (folder.size() < 3 || folder[1] != u':' || folder[2] != u'\\') return std::nullopt;
  const char16_t letter = folder[0] >= u'a' && folder[0] <= u'z' ? static_cast<char16_t>(folder[0] - u'a' + u'A') : folder[0];
  const auto drive = machine.drives.find(letter);
  if (drive == machine.drives.end()) return std::nullopt;
  std::filesystem::path host = drive->second;
  for (std::u16string_view rest = folder.substr(3); !rest.empty();) {
    const std::size_t end = std::min(rest.find(u'\\'), rest.size());
    const std::u16string_view name = rest.substr(0, end);
    if (name == u"." || name == u"..") return std::nullopt;
    if (!name.empty()) host /= kiv::text::Utf16ToUtf8(name);
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return host;
}

}  // namespace

LogFolder::LogFolder(std::u16string_view folder) : folder_(folder) {}

void LogFolder::Renew() {
  const kiv::machine::Settings* machine = &kiv::machine::Current();
  if (machine != machine_ || !watch_ || WatchSawChange()) {
    machine_ = machine;
    Refresh();
  }
}

bool LogFolder::WatchSawChange() {
  bool changed = false;
  std::array<char, 4096> events;
  for (;;) {
    const ssize_t n = ::read(watch_.get(), events.data(), events.size());
    if (n > 0) {
      changed = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: nothing (more) happened; anything else: the watch cannot be trusted any longer.
    return changed || !(n < 0 && errno == EAGAIN);
  }
}

void LogFolder::Refresh() {
  cachedWindowsPath_.clear();
  cachedHostPath_.reset();
  host_ = HostFolderOf(*machine_, folder_);
  // Watches first, then the look: a change in between is seen at the next call.
  watch_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (watch_ && (!host_ || ::inotify_add_watch(watch_.get(), host_->parent_path().c_str(), kEvents) < 0))
    watch_.reset();
  folderWatched_ = watch_ && IsFolder(*host_) && ::inotify_add_watch(watch_.get(), host_->c_str(), kEvents) >= 0;
  exists_ = host_ && IsFolder(*host_);
}

bool LogFolder::Exists() {
  Renew();
  return exists_;
}

std::optional<std::filesystem::path> LogFolder::HostPathOf(std::u16string_view windowsPath) {
  Renew();
  if (folderWatched_ && windowsPath == cachedWindowsPath_) return cachedHostPath_;
  std::optional<std::filesystem::path> host = kiv::machine::ToHostPath(windowsPath);
  // Only a file in the watched folder can be kept: a change of its name is seen there.
  if (folderWatched_ && host && host->parent_path() == *host_) {
    cachedWindowsPath_ = windowsPath;
    cachedHostPath_ = host;
  }
  return host;
}

}  // namespace kiv::calltrace
