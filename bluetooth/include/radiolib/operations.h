// The 44 operations as the wrapper library sends them to the wrapper driver "RWD1:": operation
// n is the control code 0x220000 | (n << 2) (device type FILE_DEVICE_UNKNOWN, function n,
// METHOD_BUFFERED, FILE_ANY_ACCESS); the input block holds one 32-bit word per argument (one
// zero word for an operation without arguments); the output block is the 32-bit result.
//
// A pointer argument's word names the caller's memory (platform/devices/device.h), as large as
// what the library reads or writes there: the sizes below. Both ends take them from this table,
// and the driver checks every region it is given against them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/base/types.h"
#include "platform/devices/device.h"

namespace radio::ops {

inline constexpr win::DWORD ControlCode(win::DWORD n) { return 0x220000u | (n << 2); }
// Answered by the driver only: shuts the library down whatever its state.
inline constexpr win::DWORD kForceShutdown = 0x2204B0u;
// A request the driver does not know fails with this answer.
inline constexpr win::DWORD kUnknownCode = 0xFFFFFFFFu;

enum class Arg : std::uint8_t {
  None,        // the operation takes no argument: one zero word
  Value,       // a 32-bit value
  Word,        // a 32-bit result word (4 bytes)
  CountInOut,  // SearchDeviceInfo's count: the list's capacity in, the count found out
  LocalInfo,   // RadioLocalInfo (224 bytes)
  Device,      // one RadioDeviceInfo (252 bytes)
  DeviceList,  // count x 252 bytes, the count being the argument `size` names (or its value)
  Text,        // wide text up to its terminator, at most kMaxTextUnits with it
  TextBuffer,  // a wide text buffer of the length the argument `size` names, in characters
  Data,        // bytes, as many as the argument `size` names
  Map,         // an AFH channel map (10 bytes)
};

inline constexpr win::DWORD kLocalInfoBytes = 224;
inline constexpr win::DWORD kDeviceBytes = 252;
inline constexpr win::DWORD kMapBytes = 10;
inline constexpr win::DWORD kMaxTextUnits = 512;

struct Param {
  Arg kind = Arg::None;
  kiv::devices::Direction direction = kiv::devices::Direction::In;
  std::uint8_t size = 0;  // the argument that gives a list's count or a buffer's length
};

struct Operation {
  win::DWORD n;
  std::string_view name;  // "Initialize": exported as RadioLib_Initialize
  bool newFamily;         // traced by the wrapper as "RadioLibNew"
  std::array<Param, 3> params;
};

namespace detail {
using kiv::devices::Direction;
inline constexpr Param None{};
inline constexpr Param Value{Arg::Value};
inline constexpr Param Word{Arg::Word, Direction::Out};
inline constexpr Param LocalIn{Arg::LocalInfo, Direction::In};
inline constexpr Param LocalOut{Arg::LocalInfo, Direction::Out};
inline constexpr Param DeviceIn{Arg::Device, Direction::In};
inline constexpr Param DeviceOut{Arg::Device, Direction::Out};
inline constexpr Param DeviceInOut{Arg::Device, Direction::InOut};
inline constexpr Param Text{Arg::Text, Direction::In};
inline constexpr Param Map{Arg::Map, Direction::In};
inline constexpr Param MapOut{Arg::Map, Direction::Out};
}  // namespace detail

// clang-format off
inline constexpr std::array<Operation, 44> kOperations{{
    {1, "Initialize", false, {detail::None}},
    {2, "DeInitialize", false, {detail::None}},
    {3, "GetLibraryStatus", true, {detail::Word}},
    {4, "GetLocalInfo", false, {detail::LocalOut}},
    {5, "SetLocalInfo", false, {detail::LocalIn}},
    {6, "Inquiry", false, {detail::Word, detail::Value}},
    {7, "GetDeviceInfo", false, {Param{Arg::DeviceList, kiv::devices::Direction::Out, 1}, detail::Value}},
    {8, "GetDeviceName", true, {detail::DeviceOut, detail::Text}},
    {9, "GetServiceInfo", false, {detail::DeviceInOut}},
    {10, "SelectDevice", false, {detail::DeviceIn, detail::Text}},
    {11, "SetPassKey", false, {detail::Text}},
    {12, "TrustDevice", false, {detail::DeviceIn, detail::Text}},
    {13, "GetWakeOnStatus", false, {detail::Word}},
    {14, "SetWakeOnStatus", false, {detail::Value}},
    {15, "GetConnectionStatus", true, {detail::Word}},
    {16, "GetConnectionParameter", true, {detail::Word, detail::Word}},
    {17, "SetConnectionParameter", true, {detail::Value, detail::Value}},
    {18, "GetAFHStatus", true, {detail::Word, detail::MapOut}},
    {19, "SetAFHStatus", true, {detail::Value, detail::Map}},
    {20, "RegisterLocalInfo", false, {detail::None}},
    {21, "RegisterDeviceInfo", false, {detail::DeviceIn}},
    {22, "SearchDeviceInfo", false, {Param{Arg::DeviceList, kiv::devices::Direction::Out, 1},
                                     Param{Arg::CountInOut, kiv::devices::Direction::InOut}, detail::Text}},
    {23, "DeleteDeviceInfo", false, {detail::DeviceIn}},
    {24, "GetDefaultDeviceInfo", false, {detail::DeviceOut, detail::Text}},
    {25, "SetDefaultDevice", false, {detail::DeviceIn, detail::Text}},
    {26, "ConnectSerial", true, {detail::Value, detail::Value, detail::Value}},
    {27, "SendSerialData", true, {Param{Arg::Data, kiv::devices::Direction::In, 1}, detail::Value, detail::Word}},
    {28, "ReceiveSerialData", true, {Param{Arg::Data, kiv::devices::Direction::Out, 1}, detail::Value, detail::Word}},
    {29, "DisconnectSerial", true, {detail::None}},
    {30, "GetPANStatus", true, {detail::Word}},
    {31, "SetPANStatus", true, {detail::Value}},
    {32, "ConnectPAN", true, {detail::Value}},
    {33, "DisconnectPAN", true, {detail::None}},
    {34, "ConnectHeadset", true, {detail::None}},
    {35, "DisconnectHeadset", true, {detail::None}},
    {36, "GetSoundPath", true, {detail::Word}},
    {37, "SetSoundPath", true, {detail::Value}},
    {38, "GetHeadsetGain", true, {detail::Word, detail::Word}},
    {39, "SetHeadsetGain", true, {detail::Value, detail::Value}},
    {40, "GetHeadsetServerStatus", true, {detail::Word}},
    {41, "SetHeadsetServerStatus", true, {detail::Value}},
    {42, "GetOBEXFolder", true, {Param{Arg::TextBuffer, kiv::devices::Direction::Out, 1}, detail::Value}},
    {43, "SetOBEXFolder", true, {detail::Text}},
    {44, "SendOBEXFile", true, {detail::Text, detail::Value}},
}};
// clang-format on

constexpr bool NumberedInOrder() {
  for (std::size_t i = 0; i < kOperations.size(); ++i)
    if (kOperations[i].n != i + 1) return false;
  return true;
}
static_assert(NumberedInOrder(), "operation n sits at index n - 1");

// The words of an operation's input block: its arguments, or one zero word.
constexpr std::size_t WordCount(const Operation& op) {
  std::size_t n = 0;
  for (const auto& p : op.params) n += p.kind != Arg::None ? 1 : 0;
  return n == 0 ? 1 : n;
}

// The operation of a control code, or null.
constexpr const Operation* OperationOf(win::DWORD code) {
  if ((code & ~0xFFCu) != 0x220000u) return nullptr;
  const win::DWORD n = (code >> 2) & 0x3FF;
  return n >= 1 && n <= kOperations.size() ? &kOperations[n - 1] : nullptr;
}

}  // namespace radio::ops
