// What Resolve keeps between calls, each piece only while it provably still holds:
// - the root folders (drives, the device, the shares' folder) as O_PATH descriptors, reused
//   while the root's path still names the same folder (device and inode);
// - the names of folders that were searched for a name in another case, kept current by
//   inotify, which the kernel feeds in the same call that changes a folder, whichever process
//   makes the change.
// Folder times are no proof: they move in coarse ticks, so a change made within the tick of
// the last one (or a time set back) leaves them as they were.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"

namespace kiv::machine {

struct RootFolder {
  std::shared_ptr<const UniqueFd> fd;  // O_PATH descriptor of the folder
  struct stat st {};                   // what the root's path named at the call
  int get() const { return fd->get(); }
};

// The root folder `root` names now; nothing (errno set) when it is not a folder.
std::optional<RootFolder> OpenRoot(const std::filesystem::path& root);

// The entry of the folder `dir` whose name equals `want` without regard to case; the smallest
// such name when a case-sensitive file system holds several. Only names of the wanted UTF-8
// length are compared: case pairs keep the length of their UTF-8 form. `dirStat` is the
// folder's stat as the caller found it; `dirFd`, when not -1, a descriptor of that folder
// (also O_PATH) that the search uses instead of the path.
std::optional<std::string> FindNoCase(const std::string& dir, const struct stat& dirStat,
                                      std::u16string_view want, int dirFd = -1);

// What the folder `dir` holds of a name that could not be opened as written: whether it exists
// as written after all (a link to nothing, or a change since), else FindNoCase's answer.
struct NameInFolder {
  bool asWritten = false;
  std::optional<std::string> otherCase;
};
NameInFolder LookUpName(const std::string& dir, const struct stat& dirStat, const std::string& written,
                        std::u16string_view want, int dirFd = -1);

// Whether the names of the folder are kept, and whether they can be on its file system (for tests).
bool FolderNamesKept(const std::filesystem::path& dir);
bool NamesCanBeKept(const std::filesystem::path& dir);

}  // namespace kiv::machine
