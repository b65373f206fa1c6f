// The device of one machine as every process of the machine shares it: one file,
// $KIV_ROOT/run/termsys/device, mapped by each process. It holds the state as "name=value"
// text, a stamp that moves on every change (so a process can keep the parsed state and parse it
// again only after someone changed it), and the newest journal lines; older lines are moved to
// the file run/termsys/journal when the mapped part fills up. A call that finds its answer in the
// mapping makes no system call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::termsys::detail {

class SharedDevice {
 public:
  // Maps the device of the folder, making it the first time. Null when the folder cannot be used.
  static std::unique_ptr<SharedDevice> Open(const std::filesystem::path& folder);
  ~SharedDevice();
  struct Block;  // the mapped layout, known to the source only
  SharedDevice(const SharedDevice&) = delete;
  SharedDevice& operator=(const SharedDevice&) = delete;

  // Moves on every change of the state; read without the lock.
  std::uint64_t Stamp() const;

  // The device's lock, shared by every process of the machine; a process that dies holding it
  // does not block the others (every change is made visible in one step, so none is left half).
  class Lock {
   public:
    explicit Lock(SharedDevice& device);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    SharedDevice& device_;
  };

  // Everything below is called under the lock.
  // The state text, nothing while the device is fresh.
  std::optional<std::string_view> StateText() const;
  // Keeps the text as the device's state and moves the stamp. False when it does not fit.
  bool KeepState(std::string_view text);
  // Back to a fresh device (the stamp moves).
  void Forget();
  // Appends one line (without its newline). False when it could not be kept.
  bool AppendJournal(std::string_view line);
  // Every journal line kept, oldest first, each ending in a newline.
  std::string JournalText() const;
  void ClearJournal();

 private:
  SharedDevice(Block* block, std::filesystem::path spill);
  bool Spill();

  Block* block_;
  std::filesystem::path spill_;  // the journal's older lines
};

}  // namespace kiv::termsys::detail
