// Which library port a terminal found by the several-device IrDA transport gets: the port whose
// device-name table entry names it (none at all when that port is taken or not opened), else
// the first opened, free port with an empty entry.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::zly {

inline constexpr std::size_t kDeviceTableSize = 127;

struct IrdaPortRules {
  const std::array<std::string, kDeviceTableSize>* table = nullptr;  // entry i for port i + 1
  bool tableGiven = false;
  bool ipTableGiven = false;
  bool allInterfaces = false;  // ports 1 and 2 serve RS-232C and USB
  std::function<bool(int port)> taken;
  std::function<bool(int port)> opened;
};

std::optional<int> ChooseIrdaPort(std::string_view deviceName, const IrdaPortRules& rules);

}  // namespace kiv::zly
