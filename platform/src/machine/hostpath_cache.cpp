#include "machine/hostpath_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "machine/path_watch.h"
#include "platform/text/text.h"

namespace kiv::machine {
namespace {

namespace fs = std::filesystem;

using FolderId = std::pair<dev_t, ino_t>;

FolderId IdOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// ---- Root folders ---------------------------------------------------------------------------

// A process that switches machines (tests do, for every case) leaves old roots behind: only the
// last few stay open.
constexpr std::size_t kRootsKept = 8;

struct KeptRoot {
  std::string path;
  FolderId id;
  std::shared_ptr<const UniqueFd> fd;
};

struct Roots {
  std::mutex mutex;
  std::vector<KeptRoot> kept;  // most recently used last
};

Roots& roots() {
  static Roots* r = new Roots;  // never destroyed: used during static teardown
  return *r;
}

// ---- Folder names ---------------------------------------------------------------------------

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using Dir = std::unique_ptr<DIR, DirCloser>;

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return text::ToUpper(static_cast<char16_t>(x)) == text::ToUpper(static_cast<char16_t>(y));
  });
}

bool IsSelfOrParent(std::string_view name) { return name == "." || name == ".."; }

// One pass over the folder, plain ASCII names compared without converting.
std::optional<std::string> Scan(DIR* d, std::u16string_view want) {
  const std::string wantUtf8 = text::Utf16ToUtf8(want);
  const bool wantAscii = IsAscii(wantUtf8);
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.size() != wantUtf8.size() || IsSelfOrParent(name)) continue;
    const bool same = wantAscii && IsAscii(name) ? EqualsAsciiNoCase(name, wantUtf8)
                                                 : text::EqualsNoCase(text::Utf8ToUtf16(name), want);
    if (!same) continue;
    if (!best || name < *best) best = std::string(name);
  }
  return best;
}

// A readable descriptor of the folder: of `dirFd` when given (it may be O_PATH), else of `dir`.
UniqueFd OpenForReading(const std::string& dir, int dirFd) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  return UniqueFd(dirFd >= 0 ? ::openat(dirFd, ".", kFlags) : ::open(dir.c_str(), kFlags));
}

Dir AsDir(UniqueFd fd) {
  Dir d(fd ? ::fdopendir(fd.get()) : nullptr);
  if (d) fd.release();
  return d;
}

// The names of one folder, grouped by their upper-cased UTF-16 form: equal forms are exactly
// the names EqualsNoCase takes for equal.
class FolderNames {
 public:
  void Add(std::string_view name) {
    if (!IsSelfOrParent(name)) byKey_[Key(name)].emplace(name);
  }
  void Remove(std::string_view name) {
    const auto it = byKey_.find(Key(name));
    if (it == byKey_.end()) return;
    it->second.erase(std::string(name));
    if (it->second.empty()) byKey_.erase(it);
  }
  bool Has(const std::string& name) const {
    const auto it = byKey_.find(Key(name));
    return it != byKey_.end() && it->second.count(name) != 0;
  }
  std::optional<std::string> Find(std::u16string_view want) const {
    const auto it = byKey_.find(text::ToUpper(want));
    if (it == byKey_.end()) return std::nullopt;
    const std::size_t length = text::Utf16ToUtf8(want).size();
    for (const std::string& name : it->second)  // in order: the first of the length is the smallest
      if (name.size() == length) return name;
    return std::nullopt;
  }

 private:
  static std::u16string Key(std::string_view name) { return text::ToUpper(text::Utf8ToUtf16(name)); }
  std::unordered_map<std::u16string, std::set<std::string>> byKey_;
};

// The events that change a folder's names, the folder itself going away, and a change of its
// permissions, after which looking a name up could fail where the kept names answer (IN_IGNORED,
// IN_UNMOUNT and IN_Q_OVERFLOW come without asking).
constexpr std::uint32_t kWatched =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ATTRIB | IN_ONLYDIR;

// Names are kept for a folder searched a second time (a program that creates files in a
// folder searches it for each), for the most recently used few.
constexpr std::size_t kRecentScans = 8;
constexpr std::size_t kFoldersKept = 64;

class NameIndex {
 public:
  // The answer when the folder's names are kept or worth keeping; nothing means "scan".
  std::optional<std::optional<std::string>> Find(const std::string& dir, const struct stat& dirStat,
                                                  std::u16string_view want, int dirFd) {
    std::lock_guard lock(mutex_);
    if (const Folder* folder = KeptFolder(dir, dirStat)) return folder->names.Find(want);
    const FolderId id = IdOf(dirStat);
    if (std::find(recent_.begin(), recent_.end(), id) == recent_.end()) {
      recent_[recentNext_++ % recent_.size()] = id;
      return std::nullopt;
    }
    return Keep(dir, id, want, dirFd);
  }

  // LookUpName's answer from the kept names; nothing when the folder's names are not kept.
  std::optional<NameInFolder> LookUp(const std::string& dir, const struct stat& dirStat, const std::string& written,
                                     std::u16string_view want) {
    std::lock_guard lock(mutex_);
    const Folder* folder = KeptFolder(dir, dirStat);
    if (folder == nullptr) return std::nullopt;
    if (folder->names.Has(written)) return NameInFolder{true, std::nullopt};
    return NameInFolder{false, folder->names.Find(want)};
  }

  bool Kept(const std::string& dir, const struct stat& dirStat) {
    std::lock_guard lock(mutex_);
    return KeptFolder(dir, dirStat) != nullptr;
  }

  // A child made by fork must not read the parent's queue.
  void MarkForked() { forked_ = true; }
  std::mutex& mutex() { return mutex_; }

 private:
  struct Folder {
    FolderId id;
    FolderNames names;
    std::uint64_t lastUse = 0;
    bool attributesChanged = false;
  };

  // The folder's kept names, current with every change queued so far. A folder whose own
  // attributes changed keeps them only while it can still be listed: a scan would fail there.
  Folder* KeptFolder(const std::string& dir, const struct stat& dirStat) {
    if (forked_.exchange(false)) Forget();  // the descriptor is shared with the parent now
    if (!inotify_) return nullptr;
    Drain();
    const auto it = wdById_.find(IdOf(dirStat));
    if (it == wdById_.end()) return nullptr;
    Folder& folder = folders_.at(it->second);
    if (folder.attributesChanged) {
      if (::faccessat(AT_FDCWD, dir.c_str(), R_OK, AT_EACCESS) != 0) {
        Unwatch(it->second);
        return nullptr;
      }
      folder.attributesChanged = false;
    }
    folder.lastUse = ++uses_;
    return &folder;
  }

  std::optional<std::optional<std::string>> Keep(const std::string& dir, FolderId id, std::u16string_view want,
                                                 int dirFd) {
    if (!inotify_ && !unavailable_) {
      inotify_.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
      unavailable_ = !inotify_;  // e.g. the user's instances are used up: scanning stays right
    }
    if (!inotify_ || unseenDevices_.count(id.first) != 0) return std::nullopt;
    UniqueFd fd = OpenForReading(dir, dirFd);
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0 || IdOf(st) != id) return std::nullopt;
    struct statfs fsInfo {};
    if (::fstatfs(fd.get(), &fsInfo) != 0 || !ReportsEveryChange(fsInfo)) {
      unseenDevices_.insert(id.first);
      return std::nullopt;
    }
    // The watch comes first: every change after it is queued, every change before it is in
    // the listing, and a change in between shows in both, which applying it again leaves right.
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    const int wd = ::inotify_add_watch(inotify_.get(), self.c_str(), kWatched);
    if (wd < 0) return std::nullopt;
    Dir d = AsDir(std::move(fd));
    if (!d) {
      Unwatch(wd);
      return std::nullopt;
    }
    Folder folder{id, {}, ++uses_};
    errno = 0;
    while (const dirent* e = ::readdir(d.get())) folder.names.Add(e->d_name);
    if (errno != 0) {
      Unwatch(wd);
      return std::nullopt;
    }
    if (folders_.size() >= kFoldersKept) EvictLeastRecent();
    auto [it, added] = folders_.insert_or_assign(wd, std::move(folder));
    wdById_[id] = wd;
    return it->second.names.Find(want);
  }

  void Unwatch(int wd) {
    ::inotify_rm_watch(inotify_.get(), wd);
    Erase(wd);
  }

  void Erase(int wd) {
    const auto it = folders_.find(wd);
    if (it == folders_.end()) return;
    wdById_.erase(it->second.id);
    folders_.erase(it);
  }

  void EvictLeastRecent() {
    const auto oldest = std::min_element(folders_.begin(), folders_.end(), [](const auto& a, const auto& b) {
      return a.second.lastUse < b.second.lastUse;
    });
    if (oldest != folders_.end()) Unwatch(oldest->first);
  }

  // Everything goes, watches included (closing the descriptor removes them).
  void Forget() {
    inotify_.reset();
    folders_.clear();
    wdById_.clear();
  }

  // Applies every queued event. The queue is empty once a read leaves room for one more event
  // of the longest name.
  void Drain() {
    alignas(inotify_event) std::array<char, 16 * 1024> buffer;
    constexpr std::size_t kLongestEvent = sizeof(inotify_event) + NAME_MAX + 1;
    for (;;) {
      const ssize_t n = ::read(inotify_.get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {  // a queue we cannot read proves nothing
        Forget();
        return;
      }
      for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
        inotify_event event;
        std::memcpy(&event, buffer.data() + at, sizeof event);
        const std::string_view name(buffer.data() + at + sizeof event, ::strnlen(buffer.data() + at + sizeof event, event.len));
        at += sizeof event + event.len;
        if ((event.mask & IN_Q_OVERFLOW) != 0) {  // events were lost: nothing kept can be trusted
          Forget();
          return;
        }
        Apply(event, name);
      }
      if (static_cast<std::size_t>(n) + kLongestEvent <= buffer.size()) return;
    }
  }

  void Apply(const inotify_event& event, std::string_view name) {
    const auto it = folders_.find(event.wd);
    if (it == folders_.end()) return;
    if ((event.mask & (IN_IGNORED | IN_DELETE_SELF | IN_UNMOUNT)) != 0) {
      Erase(event.wd);
    } else if ((event.mask & IN_ATTRIB) != 0) {
      if (name.empty()) it->second.attributesChanged = true;  // the folder's own; its entries' do not matter
    } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
      it->second.names.Add(name);
    } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
      it->second.names.Remove(name);
    }
  }

  std::mutex mutex_;
  std::atomic<bool> forked_{false};
  UniqueFd inotify_;
  bool unavailable_ = false;
  std::unordered_map<int, Folder> folders_;  // by watch descriptor
  std::map<FolderId, int> wdById_;
  std::set<dev_t> unseenDevices_;  // file systems that can change without telling inotify
  std::array<FolderId, kRecentScans> recent_{};
  std::size_t recentNext_ = 0;
  std::uint64_t uses_ = 0;
};

NameIndex& nameIndex() {
  static NameIndex* index = [] {
    auto* made = new NameIndex;  // never destroyed: used during static teardown
    // The lock is held across fork, so the child's copy is consistent; the child then starts
    // afresh instead of reading a queue it shares with its parent.
    ::pthread_atfork([] { nameIndex().mutex().lock(); }, [] { nameIndex().mutex().unlock(); },
                     [] {
                       nameIndex().MarkForked();
                       nameIndex().mutex().unlock();
                     });
    return made;
  }();
  return *index;
}

}  // namespace

std::optional<RootFolder> OpenRoot(const fs::path& root) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return std::nullopt;
  }
  Roots& r = roots();
  {
    std::lock_guard lock(r.mutex);
    const auto it = std::find_if(r.kept.begin(), r.kept.end(), [&](const KeptRoot& k) { return k.path == root.native(); });
    if (it != r.kept.end()) {
      // The descriptor holds its folder, so the same device and inode are the same folder.
      if (it->id == IdOf(st)) {
        std::rotate(it, it + 1, r.kept.end());
        return RootFolder{r.kept.back().fd, st};
      }
      r.kept.erase(it);
    }
  }
  UniqueFd fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat opened {};
  if (!fd || ::fstat(fd.get(), &opened) != 0) return std::nullopt;
  auto shared = std::make_shared<const UniqueFd>(std::move(fd));
  std::lock_guard lock(r.mutex);
  if (r.kept.size() >= kRootsKept) r.kept.erase(r.kept.begin());
  r.kept.push_back(KeptRoot{root.native(), IdOf(opened), shared});
  return RootFolder{shared, opened};
}

std::optional<std::string> FindNoCase(const std::string& dir, const struct stat& dirStat, std::u16string_view want,
                                      int dirFd) {
  if (auto kept = nameIndex().Find(dir, dirStat, want, dirFd)) return *kept;
  Dir d = AsDir(OpenForReading(dir, dirFd));
  if (!d) return std::nullopt;
  return Scan(d.get(), want);
}

NameInFolder LookUpName(const std::string& dir, const struct stat& dirStat, const std::string& written,
                        std::u16string_view want, int dirFd) {
  if (auto kept = nameIndex().LookUp(dir, dirStat, written, want)) return *kept;
  struct stat st {};
  const int looked = dirFd >= 0 ? ::fstatat(dirFd, written.c_str(), &st, AT_SYMLINK_NOFOLLOW)
                                : ::lstat((dir + "/" + written).c_str(), &st);
  if (looked == 0) return NameInFolder{true, std::nullopt};
  if (errno != ENOENT) return {};
  return NameInFolder{false, FindNoCase(dir, dirStat, want, dirFd)};
}

bool NamesCanBeKept(const fs::path& dir) {
  struct statfs fsInfo {};
  return ::statfs(dir.c_str(), &fsInfo) == 0 && ReportsEveryChange(fsInfo);
}

bool FolderNamesKept(const fs::path& dir) {
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && nameIndex().Kept(dir.native(), st);
}

}  // namespace kiv::machine
