// The desktop sync manager's USB setting, as the installer and the sync-manager warning test it:
// ConnectTypesAllowed under "SOFTWARE\Microsoft\Windows CE Services", from the current user's
// hive, else (value missing there) from the local machine's. The key is only read: asking for
// write rights as well would fail for a user without them on the machine's hive and lose the
// warning.
#pragma once

#include <cstdint>

namespace kiv::syncgate {

inline constexpr std::uint32_t kUsbAllowed = 0x8;

// Bit 0x8 of the value; false when the user's key is missing or no value is readable.
bool IsSyncManagerUsbOn();

}  // namespace kiv::syncgate
