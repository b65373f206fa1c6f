#include "machine/path_watch.h"

#include <linux/magic.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kiv::machine {
namespace {

namespace fs = std::filesystem;

// A folder going away, being renamed or its permissions changing (for each folder on the way).
constexpr std::uint32_t kSelf = IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;
// Names coming and going (for the folders from the root down).
constexpr std::uint32_t kNames = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

std::atomic<std::uint64_t> g_forks{0};

std::uint64_t Forks() {
  static const int registered = ::pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });
  (void)registered;
  return g_forks.load(std::memory_order_relaxed);
}

// An event that says nothing about the way: the attributes of a name in a watched folder (a
// folder on the way reports its own on its own watch; the file's do not change what it is).
bool Harmless(const inotify_event& event) { return (event.mask & IN_ATTRIB) != 0 && event.len != 0; }

}  // namespace

bool ReportsEveryChange(const struct statfs& fsInfo) {
  switch (static_cast<std::uint64_t>(fsInfo.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case RAMFS_MAGIC:
      return true;
    default:
      return false;
  }
}

bool PathWatch::Start(const fs::path& root, const fs::path& path) {
  Stop();
  if (!root.is_absolute() || !path.is_absolute() || !path.has_parent_path()) return false;
  const fs::path folder = path.parent_path();
  // The root's names must lead the path's: the folders from there on are watched for names.
  std::size_t rootNames = 0;
  auto at = folder.begin();
  for (const fs::path& name : root) {
    if (name.empty()) continue;  // a trailing separator
    if (at == folder.end() || *at != name) return false;
    ++at;
    ++rootNames;
  }
  UniqueFd inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!inotify) return false;
  fs::path way;
  std::size_t depth = 0;
  for (const fs::path& name : folder) {
    way /= name;
    ++depth;
    // A link on the way is refused (IN_DONT_FOLLOW with IN_ONLYDIR): its target's folders would
    // go unwatched. Each folder is watched before the next is looked at, so a link swapped in
    // later is a change of a watched folder.
    const std::uint32_t mask = kSelf | (depth >= rootNames ? kNames : 0) | IN_DONT_FOLLOW | IN_ONLYDIR;
    struct statfs fsInfo {};
    if (::inotify_add_watch(inotify.get(), way.c_str(), mask) < 0 || ::statfs(way.c_str(), &fsInfo) != 0 ||
        !ReportsEveryChange(fsInfo))
      return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
  forks_ = Forks();
  inotify_ = std::move(inotify);
  return true;
}

bool PathWatch::Unchanged() {
  if (!inotify_) return false;
  if (Forks() != forks_) {  // a child made by fork: its parent reads the same queue
    Stop();
    return false;
  }
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;  // quiet, or only harmless events came
    if (n <= 0) break;  // a queue that cannot be read proves nothing
    std::size_t at = 0;
    while (at < static_cast<std::size_t>(n)) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if (!Harmless(event)) break;
      at += sizeof event + event.len;
    }
    if (at < static_cast<std::size_t>(n)) break;
  }
  Stop();
  return false;
}

void PathWatch::Stop() { inotify_.reset(); }

}  // namespace kiv::machine
