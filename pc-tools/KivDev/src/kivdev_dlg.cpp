/*
 * Shows a 240 by 20 pixel topmost strip with a clock and battery, wireless and key icons, and
 * answers status queries with fixed numbers. DoModal creates the window, lets OnInitDialog load
 * pictures and settings and start the timers, then runs the message loop. A timer message changes
 * a frame number or the clock text and invalidates just that rectangle; painting reads this state
 * and changes none of it. The frame counters belong to the process, not to the window, so a second
 * bar goes on where the first stopped unless ResetSimulatedValues is called between them.
 */
#include "kivdev/kivdev_dlg.h"

#include <algorithm>
#include <array>

#include "bezel/format_date.h"
#include "common/drawing.h"
#include "platform/clock/systemtime.h"
#include "platform/codepage/format.h"
#include "platform/drawing/gdi.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/paint/paint.h"
#include "platform/profile/profile.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"

namespace kiv::kivdev {
namespace {

// The limit 6 is also the number by which OnInitDialog divides the width of Battery.bmp. The two
// must change together, or a frame number would point past the strip.
SimulatedValue& BatteryValues() {
  static SimulatedValue values(6);
  return values;
}
// Five values for the five frames of WLan.bmp, bound to the divisor in OnInitDialog in the same
// way.
SimulatedValue& WlanValues() {
  static SimulatedValue values(5);
  return values;
}

bool IsFolder(const std::u16string& path) {
  const win::DWORD a = win::GetFileAttributes(path.c_str());
  // The value for a missing path has all its bits set, the directory bit too, so it must be ruled
  // out before that bit is tested.
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A missing bitmap counts as width 0, so the frame widths derived from it become 0 as well.
int Width(std::uint32_t bitmap) {
  win::BITMAP info;
  return bitmap != 0 && win::GetObject(bitmap, sizeof info, &info) != 0 ? info.bmWidth : 0;
}

// Places of the bar's elements (the controls the bar draws for).
constexpr win::RECT kClockRect{38, 0, 202, 20};
constexpr win::RECT kWlanRect{2, 2, 18, 18};
constexpr win::RECT kBatteryRect{20, 2, 36, 18};
constexpr win::RECT kKeyRect{222, 2, 238, 18};

// The frame's area of the strip, as large as the icon's place (no stretching).
void DrawFrame(kiv::canvas::Canvas& canvas, std::uint32_t strip, int frameWidth, int frame, const win::RECT& at) {
  if (strip == 0) return;
  // Frames lie side by side: with 16-pixel frames, frame 2 is copied from x = 32.
  canvas.BitBlt(at.left, at.top, at.right - at.left, at.bottom - at.top, strip, frameWidth * frame, 0);
}

// The same with white as the see-through colour: each row's runs of other colours are copied,
// so the bar's background shows where the icon is white.
void DrawFrameSeeThrough(kiv::canvas::Canvas& canvas, std::uint32_t strip, int frameWidth, int frame,
                         const win::RECT& at) {
  const auto image = strip != 0 ? kiv::gdi::BitmapPixels(strip) : nullptr;
  if (image == nullptr) return;
  const int left = frameWidth * frame;
  // Cut at the strip's right end, so no pixel outside it is read. If the frame starts beyond that
  // end, the width is zero or negative and the loops draw nothing.
  const int width = std::min<int>(at.right - at.left, image->width - left);
  const int height = std::min<int>(at.bottom - at.top, image->height);
  // The mask drops the top byte, which is no part of the colour.
  auto seeThrough = [&](int x, int y) { return (image->Pixel(left + x, y) & 0xFFFFFFu) == 0xFFFFFFu; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      if (seeThrough(x, y)) {
        ++x;
        continue;
      }
      // One copy serves a whole run: in a row of two white, three blue and one white pixel, x
      // stops at 2, end at 5, and a single 3-pixel piece is copied.
      int end = x + 1;
      while (end < width && !seeThrough(end, y)) ++end;
      canvas.BitBlt(at.left + x, at.top + y, end - x, 1, strip, left + x, y);
      x = end;
    }
  }
}

}  // namespace

void ResetSimulatedValues() {
  BatteryValues() = SimulatedValue(6);
  WlanValues() = SimulatedValue(5);
}

// Hands out the counter and then advances it. Counting from 0 with limit 5 the calls give 0, 1, 2,
// 3, 4 and again 0; the counter may rest at the limit until the next call wraps it.
int SimulatedValue::Next() {
  if (counter_ >= limit_) counter_ = 0;
  return counter_++;
}

win::LRESULT DeviceStatus(win::WPARAM which) {
  static constexpr std::array<win::LRESULT, 3> kAnswers{1, 50, 50};
  // WPARAM is unsigned, so one comparison covers the range: 0 gives 1, 1 and 2 give 50, and larger
  // numbers give 0.
  return which < kAnswers.size() ? kAnswers[which] : 0;
}

ClockSettings ReadClockSettings(const std::u16string& programFolder) {
  const std::u16string ini = kiv::path::Combine(programFolder, u"KivDev.ini");
  ClockSettings s;
  std::array<char16_t, 4096> text{};
  // The setting's present value is passed as the fallback, so a missing file or key leaves the
  // default of ClockSettings. The shared buffer is copied into a string before the next read
  // overwrites it.
  const auto read = [&](const char16_t* section, const char16_t* key, const std::u16string& fallback) {
    win::GetPrivateProfileString(section, key, fallback.c_str(), text.data(), static_cast<win::DWORD>(text.size()),
                                 ini.c_str());
    return std::u16string(text.data());
  };
  s.format = read(u"DAY", u"FORMAT", s.format);
  s.week = read(u"DAY", u"WEEK", s.week);
  s.face = read(u"FONT", u"NAME", s.face);
  s.point = static_cast<int>(win::GetPrivateProfileInt(u"FONT", u"POINT", s.point, ini.c_str()));
  s.weight = static_cast<int>(win::GetPrivateProfileInt(u"FONT", u"WEIGHT", s.weight, ini.c_str()));
  return s;
}

// The date part follows the settings, the time is fixed as two-digit hour and minute: 9:05 adds "
// 09:05". With no seconds in it the text changes once a minute, on which OnTimer relies.
std::u16string ClockText(const win::SYSTEMTIME& t, const ClockSettings& s) {
  std::u16string text;
  Bezel_FormatDate(t.wYear, t.wMonth, t.wDay, t.wDayOfWeek, s.week, s.format, text);
  return text + kiv::text::Format(u" %02d:%02d", t.wHour, t.wMinute);
}

CKivDevDlg::CKivDevDlg(std::u16string programFolder) : programFolder_(std::move(programFolder)) {}

CKivDevDlg::~CKivDevDlg() {
  // A handle of 0 stands for a picture that was not loaded and is skipped.
  for (std::uint32_t object : {background_, battery_, wlan_, key_, font_})
    if (object != 0) win::DeleteObject(object);
}

std::intptr_t CKivDevDlg::DoModal() {
  kiv::windows::WindowOptions options;
  options.className = u"#32770";
  options.title = kTitle;
  options.style = win::WS_POPUP | win::WS_VISIBLE;
  options.exStyle = win::WS_EX_TOPMOST;
  options.bounds = win::RECT{0, 0, 240, 20};
  // The window keeps a pointer to this object through the lambda, so the object must stay where it
  // is while the window lives.
  options.proc = [this](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    return WindowProc(hwnd, message, wParam, lParam);
  };
  hwnd_ = kiv::windows::Create(options);
  if (hwnd_ == 0) return -1;
  // Called directly and not by a message; hwnd_ must be set by then, because the timers and the
  // final positioning use it.
  OnInitDialog();
  return kiv::modal::RunModalLoop(hwnd_, 0);
}

void CKivDevDlg::OnInitDialog() {
  // Processes agree on these message numbers through the text alone, so a sender must register
  // exactly the same spelling.
  getStatus_ = win::RegisterWindowMessage(u"KIVDEV_GET_DEVIE_STATUS");
  setIcon_ = win::RegisterWindowMessage(u"KIVDEV_SET_ICON_ENABLED");
  wlanMsg_ = win::RegisterWindowMessage(u"KIVDEV_WLAN_ENABLED");
  // The pictures lie in BMP beside the program folder when there is one.
  const std::u16string shared = kiv::path::Combine(kiv::path::Combine(programFolder_, u".."), u"BMP");
  const std::u16string pictures = IsFolder(shared) ? shared : programFolder_;
  const auto load = [&](const char16_t* name) {
    return kiv::cmn::Kiv_LoadBitmap(kiv::path::Combine(pictures, name).c_str());
  };
  key_ = load(u"Key.bmp");
  if (key_ != 0) keyFrameWidth_ = Width(key_) / 5;
  battery_ = load(u"Battery.bmp");
  batteryFrameWidth_ = Width(battery_) / 6;
  // The first frame is taken here, so the icon has its picture before the first tick, three
  // seconds later.
  batteryFrame_ = BatteryValues().Next();
  win::SetTimer(hwnd_, kBatteryTimer, 3000, nullptr);
  wlan_ = load(u"WLan.bmp");
  wlanFrameWidth_ = Width(wlan_) / 5;
  clock_ = ReadClockSettings(programFolder_);
  win::LOGFONT lf{};
  // POINT counts tenths of a point: 90 gives -(8640 + 360) / 720 = -12 pixels. The 360 is half the
  // divisor, for rounding; the minus sign asks for the character height instead of the cell
  // height.
  lf.lfHeight = -(clock_.point * 96 + 360) / 720;  // a point font at 96 dots an inch
  lf.lfWeight = clock_.weight;
  // copy writes no terminator. Stopping one short of the field keeps the last zero of the cleared
  // structure, so a long face name is cut but still ended.
  clock_.face.copy(lf.lfFaceName, std::min<std::size_t>(clock_.face.size(), win::LF_FACESIZE - 1));
  font_ = win::CreateFontIndirect(&lf);
  // Looking every 300 ms lets the display lag behind the minute by about that much at most.
  win::SetTimer(hwnd_, kClockTimer, 300, nullptr);
  background_ = load(u"area_system.bmp");
  win::SetWindowPos(hwnd_, win::HWND_TOPMOST, 0, 0, 240, 20, win::SWP_NOACTIVATE);
}

// Switching on takes the next frame at once. Setting a timer whose number is already in use
// restarts it, so repeated requests do not add a second timer.
void CKivDevDlg::StartWlan() {
  wlanFrame_ = WlanValues().Next();
  win::SetTimer(hwnd_, kWlanTimer, 2000, nullptr);
  wlanTimer_ = true;
}

void CKivDevDlg::OnTimer(win::UINT id) {
  if (id == kBatteryTimer || id == kWlanTimer) {
    // A reference, so that the assignment below changes the member of the icon whose timer fired.
    int& frame = id == kBatteryTimer ? batteryFrame_ : wlanFrame_;
    const int next = (id == kBatteryTimer ? BatteryValues() : WlanValues()).Next();
    if (next != frame) {
      frame = next;
      win::InvalidateRect(hwnd_, id == kBatteryTimer ? &kBatteryRect : &kWlanRect, win::TRUE);
    }
  } else if (id == kClockTimer) {
    win::SYSTEMTIME now;
    win::GetLocalTime(&now);
    // Comparing the minute spares the formatting and repainting on the ticks between two changes.
    if (now.wMinute != lastMinute_) {
      lastMinute_ = now.wMinute;
      clockText_ = ClockText(now, clock_);
      win::InvalidateRect(hwnd_, &kClockRect, win::TRUE);
    }
  }
}

void CKivDevDlg::OnPaint() {
  win::PAINTSTRUCT ps;
  const win::HDC dc = win::BeginPaint(hwnd_, &ps);
  // Without a canvas nothing is drawn, but EndPaint below must still close what BeginPaint opened.
  if (kiv::canvas::Canvas* canvas = kiv::paint::CanvasOf(dc)) {
    if (background_ != 0) {
      win::BITMAP info;
      win::GetObject(background_, sizeof info, &info);
      canvas->StretchBlt(win::RECT{0, 0, 240, 20}, background_, win::RECT{0, 0, info.bmWidth, info.bmHeight});
    }
    const win::HFONT old = canvas->SelectObject(font_);
    kiv::cmn::Kiv_DrawText(*canvas, clockText_, kClockRect, nullptr, win::RGB(0, 0, 0));
    canvas->SelectObject(old);
    // The background has to be drawn by now: white icon pixels are left out and show what lies
    // beneath. The key is copied whole and keeps to frame 0.
    if (wlanEnabled_) DrawFrameSeeThrough(*canvas, wlan_, wlanFrameWidth_, wlanFrame_, kWlanRect);
    DrawFrameSeeThrough(*canvas, battery_, batteryFrameWidth_, batteryFrame_, kBatteryRect);
    DrawFrame(*canvas, key_, keyFrameWidth_, 0, kKeyRect);
  }
  win::EndPaint(hwnd_, &ps);
}

win::LRESULT CKivDevDlg::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // A failed registration yields 0, which is also the number of WM_NULL; without the second test
  // that message would be taken for the query.
  if (message == getStatus_ && getStatus_ != 0) return DeviceStatus(wParam);
  if (message == setIcon_ && setIcon_ != 0) {
    if (wParam == 0) {  // only the wireless icon is switched
      wlanEnabled_ = lParam != 0;
      if (wlanEnabled_) StartWlan();
      win::InvalidateRect(hwnd_, &kWlanRect, win::TRUE);
    }
    return 0;
  }
  if (message == wlanMsg_ && wlanMsg_ != 0) {
    // Here wParam carries the switch, while in the message above it names the icon and lParam
    // carries the switch.
    wlanEnabled_ = wParam != 0;
    if (wlanEnabled_) StartWlan();
    return 0;
  }
  switch (message) {
    case win::WM_TIMER: OnTimer(static_cast<win::UINT>(wParam)); return 0;
    case win::WM_PAINT: OnPaint(); return 0;
    // Ends the modal loop, so that DoModal returns to its caller.
    case win::WM_CLOSE: win::EndDialog(hwnd_, win::IDCANCEL); return 0;
    default: return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

}  // namespace kiv::kivdev
