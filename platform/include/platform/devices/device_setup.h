// The device-setup interface of the machine: the devices that its buses report, the setup class
// and device-interface class of each, the port a device's driver offers, and enabling and
// disabling a device. Devices are keys of the machine's registry, as the system keeps them:
//
//   HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Enum\<bus>\<device id>\<instance>
//     ClassGUID   REG_SZ  setup class, "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
//     Interface   REG_SZ  device-interface class the driver offers (optional)
//     DeviceDesc  REG_SZ  description
//     PortName    REG_SZ  the serial port of the machine's device map (serial_ports.h) that the
//                         device's interface opens (optional)
//     ConfigFlags REG_DWORD  bit 0 set: disabled
//
// A device is present when it names no port or its port is in the device map (a test plugs a
// device in by binding its port). An interface path is "\\.\<PortName>", so it opens only a
// port of the device map. Enabling and disabling are written to the journal
// $KIV_ROOT/dev/setup.log, one line each ("<instance path> disabled" / "enabled").
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::devsetup {

struct DeviceEntry {
  std::u16string instance;        // "USB\VID_1234&PID_5678\1"
  std::u16string classGuid;       // upper case, with braces
  std::u16string interfaceGuid;   // upper case, with braces; empty for none
  std::u16string description;
  std::u16string portName;        // empty for none
  bool enabled = true;
};

// Present devices, in the order of the registry's keys, of a setup class or offering a
// device-interface class (GUID text, case ignored; empty: every device).
std::vector<DeviceEntry> PresentDevices(std::u16string_view classGuid = {}, std::u16string_view interfaceGuid = {});
// The device path of the first present, enabled device that offers the interface class.
std::optional<std::u16string> InterfacePath(std::u16string_view interfaceGuid);
// Sets or clears the device's disabled flag and journals the change. False when there is no
// such device or the registry cannot be written.
bool SetDeviceEnabled(std::u16string_view instance, bool enabled);

// Test and tool side: adds (or replaces) a device.
bool AddDevice(const DeviceEntry& device);

}  // namespace kiv::devsetup
