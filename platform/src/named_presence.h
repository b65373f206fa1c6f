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
#include <memory>
#include <string>
#include <string_view>

#include "platform/types.h"
#include "unique_fd.h"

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

}  // namespace kiv::named
