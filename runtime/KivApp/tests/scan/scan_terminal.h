// A terminal for the scan input tests: the scanner tests' laser terminal (laser driver, system
// library, EEPROM, flash volume, scaled clock, fresh journals) with the runtime's program folder
// \KIV\BIN, no card in the NFC field, and a window that records the scan notifications it gets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "laser_terminal.h"
#include "platform/base/types.h"

namespace kiv::app::testing {

class ScanTerminal : public kiv::lzr::testing::LaserTerminal {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An imager terminal: model 3 in the system library, the imager fitted, the engines installed.
  void MakeImagerTerminal();
  // A laser terminal whose platform library is the LzrLibP3 build.
  void MakeLaserTerminal();
  // The machine's pass phrase setting ($KIV_ROOT/protect.ini, owner only).
  void SetPassPhrase(const std::string& passPhrase, int effectiveBits = 128);
  // A file on the terminal below \KIV ("WORK/IMGSet.ini").
  std::filesystem::path KivFile(const std::string& relative) const { return root_ / "device" / "KIV" / relative; }
};

// 0x930 notifications that reached a window of the test thread: {wParam, lParam} in order.
class ScanWindow {
 public:
  ScanWindow();
  ~ScanWindow();
  ScanWindow(const ScanWindow&) = delete;
  ScanWindow& operator=(const ScanWindow&) = delete;

  win::HWND hwnd() const { return window_; }
  // Handles what is queued now.
  const std::vector<std::pair<win::WPARAM, win::LPARAM>>& Drain();
  // Handles messages until `count` notifications have come (bounded in real time).
  const std::vector<std::pair<win::WPARAM, win::LPARAM>>& WaitFor(std::size_t count);

 private:
  win::HWND window_ = 0;
  std::vector<std::pair<win::WPARAM, win::LPARAM>> notes_;
};

// A protected setting text made by `openssl enc -rc2-cbc` (the independent encryptor): "1" and
// the Base64 of the clear bytes (already in the code page) with two trailing bytes.
std::u16string OpensslProtected(const std::string& clearBytes, const std::string& passPhrase);

}  // namespace kiv::app::testing
