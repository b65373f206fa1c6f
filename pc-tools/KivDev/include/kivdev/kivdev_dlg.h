// The PC status bar: the terminal's bar in the PC preview, 240 × 20 pixels at the screen's
// top-left corner, with the date and time and simulated wireless, battery and key icons; it
// answers the terminal programs' status messages with fixed values.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"
#include "platform/clock/clock.h"

namespace kiv::kivdev {

inline constexpr char16_t kTitle[] = u"NELVO_KIVDEV";
inline constexpr win::UINT kBatteryTimer = 10;
inline constexpr win::UINT kWlanTimer = 20;
inline constexpr win::UINT kClockTimer = 30;

struct ClockSettings {
  std::u16string format = u"%YYYY/%MM/%DD(%W)";
  std::u16string week = u"Su,Mo,Tu,We,Th,Fr,Sa";
  std::u16string face = u"Tahoma";
  int point = 110;  // tenths of a point
  int weight = 700;
};

// KivDev.ini of the program folder.
ClockSettings ReadClockSettings(const std::u16string& programFolder);

// The clock's text for a local time: the formatted date, a blank and "%02d:%02d".
std::u16string ClockText(const win::SYSTEMTIME& time, const ClockSettings& settings);

// A simulated value that runs 0, 1, ..., limit - 1, 0, ... for the whole process.
class SimulatedValue {
 public:
  explicit SimulatedValue(int limit) : limit_(limit) {}
  int Next();

 private:
  int limit_;
  int counter_ = 0;
};

// The battery's and the wireless LAN's values of this process start again from 0 (tests).
void ResetSimulatedValues();

// KIVDEV_GET_DEVIE_STATUS: address present 1, signal 50, battery 50, else 0.
win::LRESULT DeviceStatus(win::WPARAM which);

class CKivDevDlg {
 public:
  explicit CKivDevDlg(std::u16string programFolder);
  CKivDevDlg(const CKivDevDlg&) = delete;
  CKivDevDlg& operator=(const CKivDevDlg&) = delete;
  ~CKivDevDlg();

  std::intptr_t DoModal();
  win::HWND Window() const { return hwnd_; }
  int BatteryFrame() const { return batteryFrame_; }
  int WlanFrame() const { return wlanFrame_; }
  bool WlanEnabled() const { return wlanEnabled_; }
  const std::u16string& Clock() const { return clockText_; }

 private:
  win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  void OnInitDialog();
  void OnTimer(win::UINT id);
  void OnPaint();
  void StartWlan();

  std::u16string programFolder_;
  ClockSettings clock_;
  win::HWND hwnd_ = 0;
  std::uint32_t background_ = 0;
  std::uint32_t battery_ = 0, wlan_ = 0, key_ = 0;  // strips
  int batteryFrameWidth_ = 0, wlanFrameWidth_ = 0, keyFrameWidth_ = 16;
  int batteryFrame_ = 4;
  int wlanFrame_ = 1;
  bool wlanEnabled_ = false;
  bool wlanTimer_ = false;
  std::u16string clockText_;
  int lastMinute_ = 61;  // no clock shows it: the first check formats
  std::uint32_t font_ = 0;
  win::UINT getStatus_ = 0, setIcon_ = 0, wlanMsg_ = 0;
};

}  // namespace kiv::kivdev
