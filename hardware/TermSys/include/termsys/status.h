// What the terminal's platform reports about power and the wireless network, read from the
// machine's device (termsys/device.h): the status bar's sources. On the terminal these come from
// the platform's power status, its adapter list and the network driver "UIO1:"; here they are
// settings of the device, so tests and kivtermsys decide them for every program of the machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kiv::termsys {

struct PowerStatus {
  bool externalPower = false;
  std::optional<std::uint32_t> batteryPercent;  // none: no reading
};

struct WlanStatus {
  bool driverOpens = false;    // "UIO1:" can be opened
  std::u16string address;      // IPv4 text of the wireless adapter; "" or "0.0.0.0" without one
  std::optional<std::int32_t> rssiDbm;  // none: the signal query fails
};

PowerStatus GetPowerStatus();
WlanStatus GetWlanStatus();

}  // namespace kiv::termsys
