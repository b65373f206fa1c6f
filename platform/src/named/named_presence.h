// Machine-wide existence of a named kernel object (mutex, event, file mapping).
//
// Every process holding a handle to the object keeps a shared flock on
// <run>/objects/<kind>/<name>.exist, so the object exists exactly while some live process holds
// it, as a kernel object lives while a handle is open, and a process that dies lets go of it.
// Joining and leaving happen under an exclusive flock on <name>.guard, which makes "am I the
// first" and "am I the last" race-free between processes.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/base/types.h"
#include "platform/base/unique_fd.h"
#include "machine/run_paths.h"

namespace kiv::named {

enum class OpenMode { CreateOrOpen, ExistingOnly };

class Presence {
 public:
  // attach(created, base) runs under the guard and sets up the backing store; created tells
  // that no other process held the object; base is Base() below. Null with *error set (ERROR_FILE_NOT_FOUND for ExistingOnly
  // and no object) when the object cannot be joined.
  static std::unique_ptr<Presence> Join(std::string_view kind, std::u16string_view name, OpenMode mode,
                                        const std::function<bool(bool created, const std::filesystem::path& base)>& attach, bool* created,
                                        win::DWORD* error);

  // Runs under the guard when this process leaves as the last holder.
  void OnLastLeave(std::function<void()> cleanup) { lastLeave_ = std::move(cleanup); }

  // <run>/objects/<kind>/<encoded name>; callers add their own suffixes for more lock files.
  const std::filesystem::path& Base() const { return base_; }
  const std::string& EncodedName() const { return encoded_; }

  ~Presence();
  Presence(const Presence&) = delete;
  Presence& operator=(const Presence&) = delete;

 private:
  Presence() = default;
  std::filesystem::path base_;
  std::string encoded_;
  UniqueFd exist_;
  std::function<void()> lastLeave_;
};

// Drops the "Global\" and "Local\" namespace prefixes: a machine has one namespace.
std::u16string_view StripNamespace(std::u16string_view name);

// The host-wide shared memory name of a named object of this machine.
std::string SharedMemoryName(std::string_view kind, std::u16string_view name);

// The named objects of one kind in this process: all handles of a name share one State (and
// with it the process's single hold on the object). State has a member
// std::unique_ptr<Presence> presence.
template <class State>
class NamedTable {
 public:
  using Attach = std::function<bool(State& state, bool created, const std::filesystem::path& base)>;

  explicit NamedTable(std::string_view kind) : kind_(kind) {}

  // The name's state, joined when this process holds none yet: attach sets up its store under
  // the name's guard, lastLeave (if any) removes it when the last holder of the machine goes.
  // *existed tells whether some process (this one too) held the object.
  std::shared_ptr<State> Join(std::u16string_view name, OpenMode mode, const Attach& attach,
                              std::function<void()> lastLeave, bool* existed, win::DWORD* error) {
    std::lock_guard guard(lock_);
    std::weak_ptr<State>& known = byName_[kiv::runpaths::FileSafeName(StripNamespace(name))];
    if (auto live = known.lock()) {
      *existed = true;
      return live;
    }
    auto state = std::make_shared<State>();
    bool created = false;
    state->presence = Presence::Join(
        kind_, name, mode, [&](bool first, const std::filesystem::path& base) { return attach(*state, first, base); },
        &created, error);
    if (!state->presence) return nullptr;
    if (lastLeave) state->presence->OnLastLeave(std::move(lastLeave));
    *existed = !created;
    known = state;
    return state;
  }

 private:
  const std::string kind_;
  std::mutex lock_;
  std::map<std::string, std::weak_ptr<State>> byName_;
};

// CreateMutex, CreateEvent and CreateFileMapping: joins the named object, or makes a private
// one when the name is null or empty, and gives a Handle on its State with the last error
// Windows sets (ERROR_ALREADY_EXISTS when the named object existed, else ERROR_SUCCESS).
// join(mode, &existed, &error) joins; makePrivate() makes an unnamed one (null with the last
// error set on failure); made(state, existed) runs before the handle is handed out.
template <class Handle, class Join, class MakePrivate, class Made>
win::HANDLE CreateHandle(const char16_t* name, Join join, MakePrivate makePrivate, Made made) {
  bool existed = false;
  decltype(makePrivate()) state;
  if (name != nullptr && *name != u'\0') {
    win::DWORD error = 0;
    state = join(OpenMode::CreateOrOpen, &existed, &error);
    if (!state) {
      win::SetLastError(error);
      return 0;
    }
  } else {
    state = makePrivate();
    if (!state) return 0;
  }
  made(*state, existed);
  win::HANDLE h = kiv::handles::Insert(std::make_shared<Handle>(std::move(state)));
  win::SetLastError(existed ? win::ERROR_ALREADY_EXISTS : win::ERROR_SUCCESS);
  return h;
}

// OpenMutex, OpenEvent and OpenFileMapping: a Handle on the named object when it exists.
template <class Handle, class Join>
win::HANDLE OpenHandle(const char16_t* name, Join join) {
  if (name == nullptr || *name == u'\0') {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return 0;
  }
  bool existed = false;
  win::DWORD error = 0;
  auto state = join(OpenMode::ExistingOnly, &existed, &error);
  if (!state) {
    win::SetLastError(error);
    return 0;
  }
  return kiv::handles::Insert(std::make_shared<Handle>(std::move(state)));
}

}  // namespace kiv::named
