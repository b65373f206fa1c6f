// What the status bar shows and answers: WLAN signal and address, battery, key mode, cards.
// Read live from the terminal's device (TermSys) at every call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Level 0 to 4; *percent 0 to 100 (0 at level 0). Level 0 without an adapter address, without
// the network driver or when the signal cannot be read.
int Bezel_GetWlanLevel(int* percent);
// The wireless adapter's address; "" without one, "NOTDRIVER" when the network driver cannot be
// opened.
std::u16string Bezel_GetWlanAddress();
// 0 on external power, 1 to 4 by the battery's percent (below 25, 50, 75, up to 100), 5 without
// a reading.
int Bezel_GetBatteryLevel();
// The key icon's frame for the terminal's key input mode.
int Bezel_GetKeyIcon();
// 1 when the card's folder exists (or the device names none), else 0.
int Bezel_IsSdReady();
int Bezel_IsCfReady();

namespace bezel {

inline constexpr std::u16string_view kNoDriver = u"NOTDRIVER";

// The signal in percent from the received strength in dBm: 2 × (dBm + 90) as an unsigned 16-bit
// number, above 1000 (a negative result) 0, above 100 100.
int WlanPercentOf(std::int32_t rssiDbm);
// 1 to 4 by quarters of the percent.
int WlanLevelOf(int percent);
int BatteryLevelOf(bool externalPower, std::optional<std::uint32_t> percent);
int KeyIconOf(std::uint32_t inputMode);

}  // namespace bezel
