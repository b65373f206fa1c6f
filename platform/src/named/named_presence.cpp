#include "named/named_presence.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/lasterror.h"
#include "machine/run_paths.h"
#include "platform/machine/machine.h"

namespace kiv::named {
namespace {

UniqueFd openLockFile(const std::filesystem::path& p) {
  return UniqueFd(::open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
}

// Blocks until the exclusive guard is ours; held only for the few calls of a join or leave.
UniqueFd lockGuard(const std::filesystem::path& base) {
  UniqueFd guard = openLockFile(base.string() + ".guard");
  if (!guard) return guard;
  while (::flock(guard.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return UniqueFd();
  }
  return guard;
}

}  // namespace

std::u16string_view StripNamespace(std::u16string_view name) {
  for (std::u16string_view prefix : {std::u16string_view(u"Global\\"), std::u16string_view(u"Local\\")}) {
    if (name.substr(0, prefix.size()) == prefix) return name.substr(prefix.size());
  }
  return name;
}

std::string SharedMemoryName(std::string_view kind, std::u16string_view name) {
  return "/kiv-" + kiv::runpaths::MachineTag() + "-" + std::string(kind) + "-" +
         kiv::runpaths::FileSafeName(StripNamespace(name));
}

namespace {

// <run>/objects/<kind> of the current machine: made once, not at every join (each making is a
// walk of mkdir calls). Made again when it went away under the process.
std::filesystem::path KindFolder(std::string_view kind, bool remake) {
  struct Known {
    std::mutex lock;
    std::map<std::pair<const kiv::machine::Settings*, std::string>, std::filesystem::path> folders;
  };
  static auto* known = new Known;
  const auto key = std::make_pair(&kiv::machine::Current(), std::string(kind));
  std::lock_guard guard(known->lock);
  auto it = known->folders.find(key);
  if (it == known->folders.end() || remake)
    it = known->folders.insert_or_assign(key, kiv::runpaths::Subdir(std::string("objects/") + std::string(kind))).first;
  return it->second;
}

}  // namespace

std::unique_ptr<Presence> Presence::Join(std::string_view kind, std::u16string_view name, OpenMode mode,
                                         const std::function<bool(bool created, const std::filesystem::path& base)>& attach, bool* created,
                                         win::DWORD* error) {
  std::unique_ptr<Presence> p(new Presence);
  p->encoded_ = kiv::runpaths::FileSafeName(StripNamespace(name));
  p->base_ = KindFolder(kind, false) / p->encoded_;

  UniqueFd guard = lockGuard(p->base_);
  if (!guard && errno == ENOENT) {
    p->base_ = KindFolder(kind, true) / p->encoded_;
    guard = lockGuard(p->base_);
  }
  p->exist_ = openLockFile(p->base_.string() + ".exist");
  if (!guard || !p->exist_) {
    *error = win::ErrorFromErrno(errno);
    return nullptr;
  }
  // Nobody else holds a shared lock exactly when the exclusive one is free; changes of the
  // holders' set happen only under the guard, so the answer stays true until we hold ours.
  bool first = ::flock(p->exist_.get(), LOCK_EX | LOCK_NB) == 0;
  if (first && mode == OpenMode::ExistingOnly) {
    ::flock(p->exist_.get(), LOCK_UN);
    *error = win::ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (::flock(p->exist_.get(), LOCK_SH | LOCK_NB) != 0) {
    *error = win::ErrorFromErrno(errno);
    return nullptr;
  }
  if (!attach(first, p->base_)) {
    ::flock(p->exist_.get(), LOCK_UN);
    *error = win::GetLastError() ? win::GetLastError() : win::ERROR_INVALID_HANDLE;
    return nullptr;
  }
  *created = first;
  return p;
}

Presence::~Presence() {
  UniqueFd guard = lockGuard(base_);
  ::flock(exist_.get(), LOCK_UN);
  if (lastLeave_ && guard && ::flock(exist_.get(), LOCK_EX | LOCK_NB) == 0) {
    lastLeave_();
    ::flock(exist_.get(), LOCK_UN);
  }
}

}  // namespace kiv::named
