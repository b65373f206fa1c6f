/*
 * Looks up one registry value, the user's hive first and the machine's second, and tests its USB
 * bit.
 */
#include "syncgate/sync_manager.h"

#include "platform/registry/registry.h"

namespace kiv::syncgate {
namespace {

constexpr char16_t kKey[] = u"SOFTWARE\\Microsoft\\Windows CE Services";
constexpr char16_t kValue[] = u"ConnectTypesAllowed";

bool ReadValue(win::HKEY key, std::uint32_t& value) {
  win::DWORD type = 0;
  win::DWORD size = sizeof value;
  // Data of another size than four bytes counts as no value.
  return win::RegQueryValueEx(key, kValue, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) == 0 &&
         size == sizeof value;
}

}  // namespace

bool IsSyncManagerUsbOn() {
  win::HKEY user = 0;
  if (win::RegOpenKeyEx(win::HKEY_CURRENT_USER, kKey, 0, win::KEY_READ, &user) != 0) return false;
  std::uint32_t value = 0;
  const bool fromUser = ReadValue(user, value);
  win::RegCloseKey(user);
  // A value found for the user decides alone, even if it is 0; the machine's is not consulted
  // then.
  if (!fromUser) {
    win::HKEY machine = 0;
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKey, 0, win::KEY_READ, &machine) != 0)
      return false;
    const bool found = ReadValue(machine, value);
    win::RegCloseKey(machine);
    if (!found) return false;
  }
  // Other bits do not matter: 0x9 gives true, 0x7 false.
  return (value & kUsbAllowed) != 0;
}

}  // namespace kiv::syncgate
