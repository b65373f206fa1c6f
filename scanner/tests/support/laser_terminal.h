// A laser terminal for the scanner tests: the test program's machine (the message layer stays
// with the first machine it used), made a terminal with the laser driver and the system
// library's driver registered, an EEPROM that says a laser is fitted, a mounted flash volume,
// fresh hardware, keyboard and system-library journals, and a scaled clock.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../../platform/tests/temp_machine.h"
#include "platform/base/types.h"

namespace kiv::lzr::testing {

// Scenes and time limits run this many times faster than on a terminal.
inline constexpr double kClockFactor = 20;

class LaserTerminal : public kiv::testing::TempMachine {
 protected:
  void SetUp() override;
  void TearDown() override;

  // HKLM Drivers\NELVO\Laser values.
  void SetLaserValue(const char16_t* name, std::uint32_t value);
  void SetLaserText(const char16_t* name, std::u16string_view text);
  // The EEPROM's laser word (1: a laser is fitted).
  void SetLaserWord(std::uint32_t word);

  // HKLM\Platform: the terminal's platform name and build number (none: not set).
  void SetPlatform(std::u16string_view name, std::optional<std::uint32_t> build = std::nullopt);
  // A library of the build installed at "\Windows\<as>" on the terminal.
  void InstallInWindows(const std::string& built, const std::string& as);

  // The host path of a Windows path on the terminal.
  std::filesystem::path Host(std::u16string_view windowsPath) const;
  // The settings folder of the flash volume, "\FlashDisk\System Settings".
  std::filesystem::path SettingsFolder() const;
};

// A corpus stream (the decoder's build corpus): its widths and text as the decoder reads them.
struct CorpusSymbol {
  std::vector<std::uint32_t> widths;
  std::string text;
  std::int32_t code = 0;
};
// Stream `index` of a corpus file ("ean13_zint_clean_0.txt"); fails the test when missing.
CorpusSymbol FromCorpus(const std::string& file, std::size_t index);
// Every stream of a corpus file.
std::vector<CorpusSymbol> CorpusFile(const std::string& file);

// Messages 0x930 that reached a window of the test thread: their wParams in order.
class Notifications {
 public:
  Notifications();
  ~Notifications();
  Notifications(const Notifications&) = delete;
  Notifications& operator=(const Notifications&) = delete;

  win::HWND window() const { return window_; }
  // Handles messages until `count` notifications have come (bounded in real time); the
  // statuses seen so far.
  const std::vector<std::uint32_t>& WaitFor(std::size_t count);
  // Handles what is queued now.
  const std::vector<std::uint32_t>& Drain();
  const std::vector<std::uint32_t>& statuses() const { return statuses_; }
  // Key messages (WM_KEYDOWN, WM_KEYUP, WM_CHAR) that reached the window: {message, wParam}.
  const std::vector<std::pair<win::UINT, win::WPARAM>>& keys() const { return keys_; }

 private:
  win::HWND window_ = 0;
  std::vector<std::uint32_t> statuses_;
  std::vector<std::pair<win::UINT, win::WPARAM>> keys_;
};

// Polls cond for at most limitMs of real time.
bool WaitUntil(const std::function<bool()>& cond, int limitMs = 20000);

}  // namespace kiv::lzr::testing
