// The link sections of KivLink.ini (COMMON, RS232C, ETHERNET, BS/BB, USE_DEVICE, USE_IP, USB)
// and the arguments of ZLYInit they make. Ranges are the library's to check, not ours.
#pragma once

#include <cstdint>
#include <string>

#include "kivzlynk/zly_api.h"

namespace kiv::link {

inline constexpr int kMaxPorts = 254;

struct LinkLibrarySettings {
  ZlyInitParams init;
  ZlyRs232cParams rs232c;
  std::uint32_t tcpMaxIo = 100;
  std::uint32_t tcpPortNo = 50021;
  ZlyIpEntry ipTable[254] = {};
  std::uint32_t maxDevice = 1;
  std::uint32_t sessionWaitTime = 6000;
  std::uint32_t multipleWaitTime = 15000;
  std::uint32_t chainReset = 0;
  ZlyDeviceEntry deviceTable[127] = {};
  std::uint32_t connectTimeout = 0;
  std::uint32_t waitTime = 100;  // [COMMON] ZLYWAITTIME
  int portCount = 1;             // ports numbered from 1

  // ZLYInit with these settings.
  std::int32_t Init() const;
};

// Reads KivLink.ini of the program folder (a folder without a final backslash). In command-line
// mode the USB connect time-out is 5 s and not read. hwnd and message: where the library posts.
LinkLibrarySettings ReadLinkLibrarySettings(const std::u16string& programFolder, bool commandLineMode, win::HWND hwnd,
                                            std::uint32_t message);
// The same keys from another profile (the server-mode link program names its own).
LinkLibrarySettings ReadLinkLibrarySettingsFrom(const std::u16string& profile, const std::u16string& programFolder,
                                                bool commandLineMode, win::HWND hwnd, std::uint32_t message);

// The baud code of a rate (9 for any rate not in the table).
std::uint32_t BaudCode(std::int32_t baud);

}  // namespace kiv::link
