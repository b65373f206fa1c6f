// Whether anything that decides what a host path names has changed, told by one read of an
// inotify queue instead of opening the path again. The kernel queues an event in the same call
// that renames, removes or creates a name, whichever process makes it, so a quiet queue proves
// that every folder on the way still holds the names it held when the watch began.
#pragma once

#include <sys/vfs.h>

#include <cstdint>
#include <filesystem>

#include "platform/base/unique_fd.h"

namespace kiv::machine {

// File systems whose every change passes through this kernel, so that inotify sees the changes
// of every process. Network, FUSE and overlay file systems can change below it unseen.
bool ReportsEveryChange(const struct statfs& fsInfo);

class PathWatch {
 public:
  // Watches the way to `path` (absolute, below `root`): every folder from "/" to the path's own
  // is watched for being renamed, removed or its permissions changed, and those from the root
  // down also for names coming and going. Start before checking the path: a change made after
  // the check is then queued. False (nothing watched) where a change could pass unseen: a
  // symbolic link on the way, a file system that changes below this kernel, no inotify.
  bool Start(const std::filesystem::path& root, const std::filesystem::path& path);
  // True while nothing on the way changed since Start; after a change it stops watching.
  bool Unchanged();
  void Stop();

 private:
  UniqueFd inotify_;
  std::uint64_t forks_ = 0;  // the process's fork count at Start: a child shares the queue
};

}  // namespace kiv::machine
