// The status bar window: a top-most strip with the WLAN, battery and key icons, the date and the
// time; it answers other programs' status questions, restarts the terminal once a day on resume
// and holds the screen after start and resume until network and cards are ready.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "bezel/bezel_icon.h"
#include "bezel/bezel_settings.h"
#include "platform/ui/dialog.h"

namespace bezel {

inline constexpr char16_t kBarClass[] = u"NELVO_CLASS_BEZELBAR";
inline constexpr char16_t kBarTitle[] = u"NELVO_BEZELBAR";
inline constexpr win::UINT kBarTemplate = 102;
inline constexpr win::UINT kInputModeChanged = 0x906;
inline constexpr win::WPARAM kResumeFromSuspend = 7;

// Registers the bar's window class (a copy of the dialog class under the bar's name) and its
// template; false when the class cannot be registered.
bool RegisterBarClass();

class CBezelDlg : public kiv::ui::CDialog {
 public:
  // folder: the program's folder (Windows path text), where Bezel.ini and BMP lie.
  explicit CBezelDlg(std::u16string folder);
  ~CBezelDlg() override;

  win::BOOL OnInitDialog() override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  void OnTimer(win::UINT id) override;
  void OnPaint() override;
  void OnDestroy() override;
  void OnActivate(win::UINT state, CWnd* other, win::BOOL minimized) override;

  // Resume (event 7): the daily reset when it is due, then the guard.
  win::LRESULT OnPowerBroadcast(win::WPARAM event);
  // The next reset time from OLDTIME and TIME; OLDTIME is written first when it was empty.
  void ComputeNextReset();
  void DailyReset();

  const BezelSettings& Settings() const { return settings_; }
  std::int64_t NextReset() const { return nextReset_; }
  const std::u16string& DateText() const { return dateText_; }
  const std::u16string& TimeText() const { return timeText_; }
  const win::RECT& BarRect() const { return barRect_; }
  // The frames shown: WLAN, battery, key.
  std::array<int, 3> Frames() const { return {wlanIcon_.frame, batteryIcon_.frame, keyIcon_.frame}; }
  std::u16string IniFile() const { return folder_ + u"\\Bezel.ini"; }

 private:
  void ReadSettings();
  void LoadBackground();
  void InitState();
  void PlaceBar(bool show);
  void RunGuard();
  void InvalidateElement(const win::RECT& rect);
  void DrawBarText(kiv::ui::CDC& dc, const std::u16string& text, const win::RECT& rect);
  win::LRESULT OnSetIconEnabled(win::WPARAM element, win::LPARAM visible);
  win::LRESULT OnGetDeviceStatus(win::WPARAM what);

  std::u16string folder_;
  BezelSettings settings_;
  win::RECT barRect_{};
  CBezelIcon wlanIcon_, batteryIcon_, keyIcon_;
  std::u16string dateText_, timeText_;
  kiv::ui::CFont font_;
  win::SYSTEMTIME lastTime_{};
  win::HBITMAP background_ = 0;
  std::int64_t nextReset_ = 0;
  win::UINT setIconEnabled_ = 0;
  win::UINT getDeviceStatus_ = 0;
};

}  // namespace bezel
