/*
 * Runs the status bar window, which is either a strip with icons, date and time or, with barMode
 * off, an icon in the tray. OnInitDialog reads the settings, lets the guard hold the screen, loads
 * the pictures and then starts the timers. Each timer compares a fresh reading with the value last
 * shown and invalidates just the rectangle that changed; OnPaint draws from those kept values.
 * Other programs reach the bar by two registered messages that hide or show elements and ask for
 * device status. The daily reset is checked on resume from suspend, against nextReset_.
 */
#include "bezel/bezel_dlg.h"

#include <utility>

#include "bezel/format_date.h"
#include "bezel/guard_dlg.h"
#include "bezel/reset_dlg.h"
#include "bezel/reset_time.h"
#include "bezel/settings_file.h"
#include "bezel/status_sources.h"
#include "platform/base/lasterror.h"
#include "common/kiv_taskbar.h"
#include "picture_folder.h"
#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/controls/dialog.h"
#include "platform/machine/machine.h"
#include "platform/paint/paint.h"
#include "platform/text/text.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/tray.h"
#include "termsys/termsys.h"

namespace bezel {
namespace {

constexpr win::UINT kStatusTimer = 1;
constexpr win::UINT kClockTimer = 2;
constexpr win::UINT kKeyTimer = 3;
constexpr win::UINT kStatusPeriodMs = 2000;
// The minute is compared every 300 ms, so a new minute shows at most about a third of a second
// late.
constexpr win::UINT kClockPeriodMs = 300;
constexpr win::UINT kKeyPeriodMs = 500;
constexpr win::DWORD kToolWindow = 0x00000080;
// The frame counts must match the bitmaps: CBezelIcon::Draw divides the width of the strip by them
// to find where a frame starts.
constexpr win::UINT kWlanFrames = 5;
constexpr win::UINT kBatteryFrames = 6;
constexpr win::UINT kKeyFrames = 6;
constexpr win::UINT kTrayIconId = 1;
constexpr win::UINT kProgramIcon = 128;
// How long a daily reset waits for the listed programs to close (their flash copy) before it
// restarts the terminal.
constexpr std::uint64_t kCloseWaitMs = 10000;
// With kCloseWaitMs at 10000 this gives about 100 looks at most.
constexpr win::DWORD kCloseLookMs = 100;

// The values are what senders put in wParam, so they must keep their numbers. The clock text has
// no number here and cannot be hidden by message.
enum Element : win::WPARAM { kWlan = 0, kBattery = 1, kDate = 2, kKey = 3 };
enum Status : win::WPARAM { kConnected = 0, kSignal = 1, kBatteryLevel = 2 };

}  // namespace

// Has to succeed before the dialog is created, since the template names this class. A class that
// is already registered counts as success; on any other failure main exits without a bar.
bool RegisterBarClass() {
  win::WNDCLASS bar;
  bar.lpfnWndProc = win::DefDlgProc;
  bar.cbWndExtra = 8;
  bar.lpszClassName = kBarClass;
  if (win::RegisterClass(&bar) == 0 && win::GetLastError() != win::ERROR_CLASS_ALREADY_EXISTS) return false;
  kiv::dialogs::DialogTemplate dialog;
  dialog.className = kBarClass;
  dialog.style = win::WS_POPUP;
  dialog.rect = {0, 0, 240, 20};
  kiv::dialogs::RegisterTemplate(kBarTemplate, dialog);
  return true;
}

CBezelDlg::CBezelDlg(std::u16string folder) : CDialog(kBarTemplate, nullptr), folder_(std::move(folder)) {
  // RegisterWindowMessage gives the same number in each program that passes the same string, so
  // both strings must stay letter for letter what the senders use.
  setIconEnabled_ = win::RegisterWindowMessage(u"KIVDEV_SET_ICON_ENABLED");
  getDeviceStatus_ = win::RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS");
}

// OnDestroy normally frees the bitmap and sets the handle to 0; this covers a dialog that ends
// without it.
CBezelDlg::~CBezelDlg() {
  if (background_ != 0) win::DeleteObject(background_);
}

// The order matters: ReadSettings fills settings_ and barRect_, which LoadBackground, InitState
// and PlaceBar build on. The window stays hidden until it has its place and its pictures.
win::BOOL CBezelDlg::OnInitDialog() {
  ShowWindow(win::SW_HIDE);
  CDialog::OnInitDialog();
  // WS_EX_NOACTIVATE keeps a tap on the bar from taking the focus from the program in front.
  ModifyStyleEx(0, win::WS_EX_TOPMOST | kToolWindow | win::WS_EX_NOACTIVATE);
  ReadSettings();
  LoadBackground();
  InitState();
  if (settings_.barMode) {
    PlaceBar(false);
    ShowWindow(win::SW_SHOW);
    UpdateWindow();
    SetTimer(kStatusTimer, kStatusPeriodMs);
    SetTimer(kClockTimer, kClockPeriodMs);
    SetTimer(kKeyTimer, kKeyPeriodMs);
  } else {
    // Tray mode starts no timers, so the kept frames and texts are not refreshed here; status
    // messages are still answered because they read the sources directly.
    win::NOTIFYICONDATA tray;
    tray.hWnd = m_hWnd;
    tray.uID = kTrayIconId;
    tray.uFlags = win::NIF_ICON | win::NIF_TIP;
    tray.hIcon = win::LoadIcon(0, kProgramIcon);
    kiv::text::CopyFitting(GetWindowText(), tray.szTip, static_cast<int>(std::size(tray.szTip)));
    win::Shell_NotifyIcon(win::NIM_ADD, &tray);
    SetWindowPos(win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOACTIVATE);
    ShowWindow(win::SW_SHOW);
  }
  if (settings_.resetEnabled) ComputeNextReset();
  // The guard finds the bar by this title to leave room for it. The guard run from ReadSettings
  // comes before this line.
  SetWindowText(kBarTitle);
  return win::TRUE;
}

void CBezelDlg::ReadSettings() {
  settings_ = ReadBezelSettings(IniFile(), kiv::machine::Current().langId);
  // The guard holds the screen before the bar shows.
  if (settings_.guardEnabled) RunGuard();
  kiv::cmn::Taskbar_Update();
  // barRect_ is in screen coordinates and is worked out once; PlaceBar returns the bar to it each
  // time. In tray mode the height is 0.
  const int top = ComputeBarTop(settings_, win::GetSystemMetrics(win::SM_CYSCREEN));
  barRect_ = {settings_.xPos, top, settings_.xPos + settings_.width, top + settings_.height};
}

void CBezelDlg::LoadBackground() {
  // A picture that cannot be loaded leaves background_ at 0, and OnPaint then skips the
  // background.
  background_ = LoadBitmapFile(PictureFolder(folder_, true) + u"\\BezelBack.bmp");
}

void CBezelDlg::InitState() {
  dateText_.clear();
  timeText_.clear();
  const std::u16string pictures = PictureFolder(folder_, false);
  wlanIcon_.Load(pictures + u"\\BezelWLan.bmp", kWlanFrames, settings_.wlan.rect);
  batteryIcon_.Load(pictures + u"\\BezelBattery.bmp", kBatteryFrames, settings_.battery.rect);
  keyIcon_.Load(pictures + u"\\BezelKey.bmp", kKeyFrames, settings_.key.rect);
  // The first readings are taken here so that the first paint is right and the timers redraw only
  // on a change.
  int percent = 0;
  wlanIcon_.frame = Bezel_GetWlanLevel(&percent);
  batteryIcon_.frame = Bezel_GetBatteryLevel();
  keyIcon_.frame = Bezel_GetKeyIcon();
  // A day and a minute that never occur: the first clock tick draws both texts.
  lastTime_ = {};
  lastTime_.wDay = 32;
  lastTime_.wMinute = 61;
  // CreatePointFont takes tenths of a point (110 is 11 points) but no weight. The first font
  // serves only to get the matching LOGFONT, whose weight is then replaced for the real one.
  kiv::ui::CFont pointFont;
  pointFont.CreatePointFont(settings_.fontPoint, settings_.fontName.c_str());
  win::LOGFONT description{};
  pointFont.GetLogFont(&description);
  description.lfWeight = settings_.fontWeight;
  font_.CreateFontIndirect(&description);
}

// Puts the bar back on top and at barRect_ without activating it. With show false a hidden window
// stays hidden.
void CBezelDlg::PlaceBar(bool show) {
  SetWindowPos(win::HWND_TOPMOST, barRect_.left, barRect_.top, barRect_.right - barRect_.left,
               barRect_.bottom - barRect_.top, win::SWP_NOACTIVATE | (show ? win::SWP_SHOWWINDOW : 0));
}

// DoModal returns only when the guard has ended, so the caller's next step waits for it.
void CBezelDlg::RunGuard() {
  CBezelGuardDlg guard(folder_, this);
  guard.DoModal();
}

void CBezelDlg::InvalidateElement(const win::RECT& rect) { win::InvalidateRect(m_hWnd, &rect, win::TRUE); }

win::LRESULT CBezelDlg::WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // RegisterWindowMessage gives 0 on failure, and 0 is also WM_NULL; without the second test a
  // WM_NULL would be taken for this message.
  if (message == setIconEnabled_ && message != 0) return OnSetIconEnabled(wParam, lParam);
  if (message == getDeviceStatus_ && message != 0) return OnGetDeviceStatus(wParam);
  if (message == win::WM_POWERBROADCAST) return OnPowerBroadcast(wParam);
  if (message == kInputModeChanged) {
    // Updates the icon at once instead of at the next key timer tick. The message still goes on to
    // CDialog.
    keyIcon_.frame = Bezel_GetKeyIcon();
    InvalidateElement(keyIcon_.rect);
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// Only a value of 1 shows the element; any other hides it. The change lives in settings_ and is
// not written to the file, so it lasts as long as this dialog.
win::LRESULT CBezelDlg::OnSetIconEnabled(win::WPARAM element, win::LPARAM visible) {
  ElementSettings* target = nullptr;
  switch (element) {
    case kWlan: target = &settings_.wlan; break;
    case kBattery: target = &settings_.battery; break;
    case kDate: target = &settings_.date; break;
    case kKey: target = &settings_.key; break;
    default: return 0;
  }
  target->visible = visible == 1;
  InvalidateElement(target->rect);
  return 0;
}

// Reads the sources anew instead of the frames kept for drawing. An unknown question gets 0, the
// same answer as "not connected".
win::LRESULT CBezelDlg::OnGetDeviceStatus(win::WPARAM what) {
  switch (what) {
    case kConnected: return Bezel_GetWlanAddress().empty() ? 0 : 1;
    case kSignal: {
      int percent = 0;
      Bezel_GetWlanLevel(&percent);
      return percent;
    }
    case kBatteryLevel: return Bezel_GetBatteryLevel();
    default: return 0;
  }
}

void CBezelDlg::OnTimer(win::UINT id) {
  switch (id) {
    case kStatusTimer: {
      int percent = 0;
      const int wlan = Bezel_GetWlanLevel(&percent);
      if (wlan != wlanIcon_.frame) {
        wlanIcon_.frame = wlan;
        InvalidateElement(wlanIcon_.rect);
      }
      const int battery = Bezel_GetBatteryLevel();
      if (battery != batteryIcon_.frame) {
        batteryIcon_.frame = battery;
        InvalidateElement(batteryIcon_.rect);
      }
      // PlaceBar(true) would bring back a hidden bar, hence the test. Repeated every two seconds,
      // it returns the bar to its place above other windows.
      if (IsWindowVisible()) PlaceBar(true);
      return;
    }
    case kClockTimer: {
      win::SYSTEMTIME now;
      win::GetLocalTime(&now);
      const bool sameDay =
          now.wYear == lastTime_.wYear && now.wMonth == lastTime_.wMonth && now.wDay == lastTime_.wDay;
      const bool sameMinute = now.wHour == lastTime_.wHour && now.wMinute == lastTime_.wMinute;
      if (sameDay && sameMinute) return;
      if (!sameDay) {
        // Bezel_FormatDate appends, so yesterday's text has to go first.
        dateText_.clear();
        Bezel_FormatDate(now.wYear, now.wMonth, now.wDay, now.wDayOfWeek, settings_.weeks, settings_.format,
                         dateText_);
        InvalidateElement(settings_.date.rect);
      }
      if (!sameMinute) {
        char text[8];
        // The remainders keep both numbers to two digits, so the text is exactly five characters,
        // such as "09:05", which is what the assign below copies.
        std::snprintf(text, sizeof text, "%02d:%02d", now.wHour % 100, now.wMinute % 100);
        timeText_.assign(text, text + 5);
        InvalidateElement(settings_.time.rect);
      }
      lastTime_ = now;
      return;
    }
    case kKeyTimer: {
      const int key = Bezel_GetKeyIcon();
      if (key != keyIcon_.frame) {
        keyIcon_.frame = key;
        InvalidateElement(keyIcon_.rect);
      }
      return;
    }
    default: CDialog::OnTimer(id);
  }
}

// BeginPaint and EndPaint run even without a canvas: an update region left standing would bring
// WM_PAINT again and again. The background goes first because the rest is drawn over it.
void CBezelDlg::OnPaint() {
  win::PAINTSTRUCT paint;
  kiv::ui::CDC dc(win::BeginPaint(m_hWnd, &paint));
  kiv::canvas::Canvas* canvas = dc.GetCanvas();
  if (canvas != nullptr) {
    win::RECT client;
    GetClientRect(&client);
    if (background_ != 0) {
      win::BITMAP size{};
      win::GetObject(background_, sizeof size, &size);
      canvas->StretchBlt(client, background_, {0, 0, size.bmWidth, size.bmHeight});
    }
    if (settings_.wlan.visible) wlanIcon_.Draw(*canvas, true);
    if (settings_.battery.visible) batteryIcon_.Draw(*canvas, true);
    // Drawn without a transparent colour, so white parts of the key picture cover the background.
    if (settings_.key.visible) keyIcon_.Draw(*canvas, false);
    dc.SelectObject(font_);
    if (settings_.date.visible) DrawBarText(dc, dateText_, settings_.date.rect);
    if (settings_.time.visible) DrawBarText(dc, timeText_, settings_.time.rect);
  }
  win::EndPaint(m_hWnd, &paint);
}

void CBezelDlg::DrawBarText(kiv::ui::CDC& dc, const std::u16string& text, const win::RECT& rect) {
  dc.SetBkMode(win::TRANSPARENT);
  dc.SetTextColor(win::RGB(settings_.red, settings_.green, settings_.blue));
  win::RECT where = rect;
  dc.DrawText(text, &where, win::DT_SINGLELINE | win::DT_VCENTER | win::DT_LEFT);
}

void CBezelDlg::OnActivate(win::UINT state, CWnd* other, win::BOOL minimized) {
  CDialog::OnActivate(state, other, minimized);
  PlaceBar(false);
}

void CBezelDlg::OnDestroy() {
  if (background_ != 0) {
    win::DeleteObject(background_);
    // Cleared so that the destructor does not delete the bitmap a second time.
    background_ = 0;
  }
  kiv::cmn::Taskbar_Update();
  if (!settings_.barMode) {
    win::NOTIFYICONDATA tray;
    tray.hWnd = m_hWnd;
    // The window and this id together name the icon, so they must be the pair given to NIM_ADD.
    tray.uID = kTrayIconId;
    win::Shell_NotifyIcon(win::NIM_DELETE, &tray);
    kiv::cmn::Taskbar_Update();
  }
  CDialog::OnDestroy();
}

// The one place that acts on nextReset_: a reset time that passes while the terminal is in use
// waits for the next resume. The reset comes before the guard.
win::LRESULT CBezelDlg::OnPowerBroadcast(win::WPARAM event) {
  if (event != kResumeFromSuspend) return 0;
  if (settings_.resetEnabled && NowSeconds() >= nextReset_) DailyReset();
  if (settings_.guardEnabled) RunGuard();
  return 0;
}

// Counts the next reset from OLDTIME, the time of the last one. When there is none, the present
// time is stored as the starting point. The test write below is tried only if the reset is already
// due.
void CBezelDlg::ComputeNextReset() {
  const std::u16string file = IniFile();
  const std::int64_t now = NowSeconds();
  if (settings_.oldTime.empty()) {
    settings_.oldTime = LocalTimeText(now);
    Bezel_WriteProfileString(u"RESET", u"OLDTIME", settings_.oldTime.c_str(), file.c_str());
  }
  nextReset_ = NextResetTime(settings_.oldTime, settings_.resetTime);
  // A reset already due is only kept when its OLDTIME can be written: otherwise the terminal,
  // restarted by it, would find the same old time and reset again on every resume.
  if (nextReset_ <= now && Bezel_WriteProfileString(u"RESET", u"OLDTIME", settings_.oldTime.c_str(), file.c_str()) == 0) {
    // Counting from now instead of from the old time moves the reset on to a later one.
    nextReset_ = NextResetTime(LocalTimeText(now), settings_.resetTime);
  }
}

// OLDTIME is written before anything else, so the restarted bar does not find the same reset due.
// Then the programs are told to close, the notice is shown, and the restart follows once they are
// gone.
void CBezelDlg::DailyReset() {
  const std::u16string file = IniFile();
  settings_.oldTime = LocalTimeText(NowSeconds());
  Bezel_WriteProfileString(u"RESET", u"OLDTIME", settings_.oldTime.c_str(), file.c_str());
  for (const std::u16string& title : settings_.titles) {
    if (title.empty()) continue;
    // Posted, not sent: a program that does not answer cannot hold up the reset here.
    if (const win::HWND window = win::FindWindow(nullptr, title.c_str())) win::PostMessage(window, win::WM_CLOSE, 0, 0);
  }
  {
    CBezelResetDlg notice(file, this);
    notice.DoModal();
  }
  // The listed programs copy their files to the flash as they close: restart only after they
  // have gone, or after a bounded wait.
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(kCloseWaitMs);
  // One deadline serves all titles, so the whole wait is about 10 seconds and not 10 for each
  // program.
  for (const std::u16string& title : settings_.titles) {
    while (!title.empty() && win::FindWindow(nullptr, title.c_str()) != 0 && kiv::clock::NowMs() < deadline) {
      win::Sleep(kCloseLookMs);
    }
  }
  kiv::cmn::Taskbar_Update();
  SysSoftReset();
  // The stand-in's soft reset returns: go on as the restarted bar would, from the OLDTIME just
  // written.
  settings_.oldTime = ReadBezelSettings(file, kiv::machine::Current().langId).oldTime;
  // Moves nextReset_ on; with the old value the next resume would reset again.
  ComputeNextReset();
}

}  // namespace bezel
