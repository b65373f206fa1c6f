// The system questions the USB transport asks: whether the system is 64-bit (which way a
// terminal's USB device is reached) and the device path of a device-interface class.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::zly {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0, data3 = 0;
  std::array<std::uint8_t, 8> data4{};
};
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
std::string GuidText(const Guid& guid);

// The operating-system class: 1 Windows NT 4.0, 2 Windows 95, 3 Windows 98, 4 Windows Me,
// 5 Windows 2000, 6 Windows XP, 7 NT 5.2, 8 NT 6.0, 255 any other version, -1 when the version
// cannot be read.
int OsClass();
// Classes 1..4: one IrDA device with a fixed session wait, and not every interface at once.
inline bool IsOlderSystem(int osClass) { return osClass >= 1 && osClass <= 4; }

int KivOS_IsWow64();
int KivOS_Isx64Architecture();
int KivOS_Is64BitOS();
// The device path of the first present device offering the interface class, at most size - 1
// characters and its NUL; the buffer is emptied first. 1 found, 0 not.
int KivOS_GetGUIDDevicePath(const Guid& guid, char16_t* buffer, std::size_t size);

}  // namespace kiv::zly

namespace kiv::zly {
// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", case ignored; nothing for any other text.
std::optional<Guid> ParseGuid(std::string_view text);
}  // namespace kiv::zly
