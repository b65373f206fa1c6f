// The side-channel file of one serial port (serial_ports.h): its line states, read and changed
// under a file lock, and an inotify descriptor that becomes readable when they change.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/unique_fd.h"
#include "platform/devices/serial_ports.h"

namespace kiv::serial {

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
  // A descriptor that polls readable after a change; Drain() empties it.
  int ChangeFd() const { return watch_.get(); }
  void Drain() const;

 private:
  bool UpdateWith(void (*change)(Lines&, void*), void* context);
  UniqueFd file_;
  UniqueFd watch_;
};

}  // namespace kiv::serial
