// The trace folder "C:\Temp" and the log file's place on the host, found once and then kept
// up to date by an inotify watch on the folder and on the folder holding it: a traced call then
// costs one read of the watch that finds nothing, instead of a walk of the path per line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace kiv::machine {
struct Settings;
}

namespace kiv::calltrace {

class LogFolder {
 public:
  explicit LogFolder(std::u16string_view folder);

  // Whether the folder exists now.
  bool Exists();

  // The host path of a Windows path, kept while nothing changes in the folder when the path
  // lies inside it, resolved anew on every call otherwise.
  std::optional<std::filesystem::path> HostPathOf(std::u16string_view windowsPath);

 private:
  // Looks again at everything when the machine changed, a watch saw a change, or there is no
  // watch to rely on.
  void Renew();
  void Refresh();
  bool WatchSawChange();

  const std::u16string folder_;
  const kiv::machine::Settings* machine_ = nullptr;
  UniqueFd watch_;  // none: every call looks at the file system itself
  bool folderWatched_ = false;  // the folder's own entries are watched too
  bool exists_ = false;
  std::optional<std::filesystem::path> host_;
  std::u16string cachedWindowsPath_;
  std::optional<std::filesystem::path> cachedHostPath_;
};

}  // namespace kiv::calltrace
