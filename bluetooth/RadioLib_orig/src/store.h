// The library's registry store under HKEY_LOCAL_MACHINE SOFTWARE\NELVO\Bluetooth\RadioLib:
// the register of known devices (Device1, Device2, ...), the default device of each profile and
// the local settings. A device record, the local settings and a default with its channel are
// each written in one registry update.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library.h"

namespace radio::store {

inline constexpr char16_t kRoot[] = u"SOFTWARE\\NELVO\\Bluetooth\\RadioLib";

std::u16string DeviceKey(win::DWORD n);  // "Device<n>"

// DeviceNumber, when it can be read.
std::optional<win::DWORD> DeviceNumber();
win::DWORD WriteDeviceNumber(win::DWORD number);  // 0 or 0x1000201

// The numbers of the existing device keys, in order.
std::vector<win::DWORD> DeviceKeys();

// The key of the registered device with exactly this address text: the existing device keys
// are visited in number order and the scan gives up (517) once as many keys with other
// addresses have been seen as DeviceNumber says, or when the keys run out.
win::DWORD FindDevice(std::u16string_view address, win::DWORD* number);

win::DWORD ReadDevice(win::DWORD number, RadioDeviceInfo& info);        // 0, 0x1000200, 0x1000202
win::DWORD WriteDevice(win::DWORD number, const RadioDeviceInfo& info);  // 0, 0x1000200, 0x1000201
win::DWORD DeleteDevice(win::DWORD number);                              // 0, 0x1000203
// The DeviceName of a key, for name searches.
win::DWORD ReadDeviceName(win::DWORD number, std::u16string& name);

// The key name a profile's default names ("Device3"): 0x1000204 without one, 0x1000202 when it
// cannot be read.
win::DWORD ReadDefault(const Profile& profile, std::u16string& key);
// The RFCOMM channel kept with a profile's default.
win::DWORD ReadDefaultChannel(const Profile& profile, win::DWORD& channel);
win::DWORD WriteDefault(const Profile& profile, std::u16string_view key, std::optional<win::DWORD> channel);
win::DWORD ClearDefault(const Profile& profile);  // 0, 0x1000200, 0x1000205, 0x1000203

// The number of a device key name ("Device12" -> 12), or nothing for any other name.
std::optional<win::DWORD> DeviceNumberOf(std::u16string_view key);

win::DWORD ReadLocalInfo(RadioLocalInfo& info, bool& present);  // 0 or 0x1000202
win::DWORD WriteLocalInfo(const RadioLocalInfo& info);          // 0, 0x1000200, 0x1000201

// Settings read at Initialize.
win::DWORD ReadSetting(const char16_t* name, win::DWORD fallback);

}  // namespace radio::store
