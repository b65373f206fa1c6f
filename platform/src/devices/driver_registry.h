// Stream drivers registered under HKEY_LOCAL_MACHINE Drivers\BuiltIn (see stream_driver.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/types.h"

namespace kiv::devices {

struct DriverEntry {
  std::u16string key;     // below HKEY_LOCAL_MACHINE: "Drivers\BuiltIn\RWD"
  std::u16string prefix;  // upper-cased: "RWD"
  win::DWORD index = 1;
  std::u16string dll;
  bool machineWide = false;
};

// The driver registered for a device name ("RWD1"), if any.
std::optional<DriverEntry> FindDriver(std::u16string_view device);

// The driver registered under a key (as FindDriver gave it), read afresh.
std::optional<DriverEntry> ReadDriver(std::u16string_view key);

}  // namespace kiv::devices
