// The trigger keys a reader session registers as hot keys: KEY option mask bit, virtual key and
// hot-key id per row. The laser driver and the imager-backed library use the Windows CE table;
// the imager-backed library uses the Windows Mobile one on such terminals.
#pragma once

#include <array>
#include <cstdint>

namespace kiv::lzr {

struct TriggerKey {
  std::uint32_t mask;
  std::uint8_t key;
  std::uint16_t id;
};

inline constexpr std::size_t kTriggerKeys = 9;
using TriggerKeyTable = std::array<TriggerKey, kTriggerKeys>;

inline constexpr TriggerKeyTable kCeTriggerKeys{{
    {0x1, 0x87, 0xC001},
    {0x2, 0x84, 0xC002},
    {0x4, 0xE0, 0xC003},
    {0x8, 0x25, 0xC004},
    {0x10, 0x27, 0xC005},
    {0x20, 0x26, 0xC006},
    {0x40, 0x28, 0xC007},
    {0x80, 0x82, 0xC008},
    {0x100, 0x83, 0xC009},
}};

inline constexpr TriggerKeyTable kMobileTriggerKeys{{
    {0x1, 0xEA, 0xC001},
    {0x2, 0xE9, 0xC002},
    {0x4, 0xE0, 0xC003},
    {0x8, 0x25, 0xC004},
    {0x10, 0x27, 0xC005},
    {0x20, 0x26, 0xC006},
    {0x40, 0x28, 0xC007},
    {0x80, 0xEB, 0xC008},
    {0x100, 0xE6, 0xC009},
}};

}  // namespace kiv::lzr
