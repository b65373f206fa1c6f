// The side-channel file of one serial port (serial_ports.h): its line states, read and changed
// under a file lock, and watches that become readable when they change.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"
#include "platform/devices/serial_ports.h"

namespace kiv::serial {

// An inotify descriptor of its own on a side-channel file, readable after a change. Each wait
// owns one: a notice drained by one waiter is never lost to another waiting on the same port.
class ChangeWatch {
 public:
  ChangeWatch() = default;
  explicit ChangeWatch(const std::filesystem::path& file);
  explicit operator bool() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }
  // Empties the descriptor; changes after it make it readable again.
  void Drain() const;

 private:
  UniqueFd fd_;
};

// "COM6" for a valid port name (letters and digits, at most 32), upper-cased.
std::optional<std::string> PortFileName(std::u16string_view name);
// $KIV_ROOT/dev
std::filesystem::path DeviceMapFolder();

class SideChannel {
 public:
  // Opens (creating with the defaults) the side channel of a valid port name.
  static std::optional<SideChannel> Open(std::u16string_view name);

  Lines Read() const;
  // Changes the lines in one locked step.
  template <class Change>
  bool Update(Change change) {
    return UpdateWith([](Lines& lines, void* c) { (*static_cast<Change*>(c))(lines); }, &change);
  }
  // A watch of the caller's own, made before it reads the lines it waits on, so that a change
  // after that read wakes it.
  ChangeWatch Watch() const { return ChangeWatch(path_); }

 private:
  bool UpdateWith(void (*change)(Lines&, void*), void* context);
  UniqueFd file_;
  std::filesystem::path path_;
};

}  // namespace kiv::serial
