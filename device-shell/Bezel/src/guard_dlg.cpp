/*
 * Holds the screen with a topmost window until the network address and the cards asked for are
 * there, or until the wait time is over. OnInitDialog saves the desktop as a picture and uses it
 * as the background, so the wait picture seems to lie on the normal screen. A timer moves the
 * animation and checks readiness once a second. If time runs out with something missing, one
 * message names it.
 */
#include "bezel/guard_dlg.h"

#include <utility>

#include "bezel/bezel_dlg.h"
#include "bezel/save_desktop.h"
#include "bezel/status_sources.h"
#include "picture_folder.h"
#include "platform/controls/dialog.h"
#include "platform/paint/paint.h"
#include "platform/windows/msgbox.h"

namespace bezel {
namespace {

constexpr win::UINT kGuardTimer = 1;
constexpr win::UINT kGuardPeriodMs = 1000;
constexpr int kAnimationFrames = 5;
constexpr win::RECT kAnimationRect{64, 176, 176, 192};
constexpr win::RECT kReadyRect{20, 120, 220, 160};
constexpr int kWaitPictureX = 8;
constexpr int kWaitPictureY = 104;
constexpr int kTextPoint = 140;
constexpr win::LONG kTextWeight = 700;

// Runs for each new guard, so the template has the screen size of that moment.
void RegisterGuardTemplate() {
  kiv::dialogs::DialogTemplate dialog;
  dialog.style = win::WS_POPUP | win::WS_VISIBLE;
  dialog.rect = {0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
  kiv::dialogs::RegisterTemplate(kGuardTemplate, dialog);
}

// Setting the handle to 0 makes a second call harmless; OnDestroy and the destructor both come
// here.
void DeleteBitmap(win::HBITMAP& bitmap) {
  if (bitmap != 0) win::DeleteObject(bitmap);
  bitmap = 0;
}

}  // namespace

// The comma expression registers the template before the base class gets its name; the
// constructor's body would run too late for that.
CBezelGuardDlg::CBezelGuardDlg(std::u16string folder, kiv::ui::CWnd* parent)
    : CDialog((RegisterGuardTemplate(), kGuardTemplate), parent), folder_(std::move(folder)) {}

CBezelGuardDlg::~CBezelGuardDlg() {
  DeleteBitmap(waitPicture_);
  DeleteBitmap(screenPicture_);
}

win::BOOL CBezelGuardDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  settings_ = ReadGuardSettings(folder_ + u"\\Bezel.ini");
  counter_ = 0;
  const std::u16string pictures = PictureFolder(folder_, true);
  waitPicture_ = LoadBitmapFile(pictures + u"\\BezelWaitBack.bmp");
  const std::u16string screenFile = pictures + u"\\BezelDesktop.bmp";
  // If the desktop could not be saved, screenPicture_ stays 0 and OnPaint leaves that layer out.
  if (Bezel_SaveDesktop(screenFile) == 1) screenPicture_ = LoadBitmapFile(screenFile);
  animation_.Load(PictureFolder(folder_, false) + u"\\BezelConnect.bmp", kAnimationFrames, kAnimationRect);
  ModifyStyleEx(0, win::WS_EX_TOPMOST | win::WS_EX_NOACTIVATE);
  // With nothing to wait for, the dialog ends before any timer is started.
  if (!settings_.wlan && !settings_.sd && !settings_.cf) {
    EndDialog(1);
    return win::TRUE;
  }
  int top = 0;
  if (const win::HWND bar = win::FindWindow(nullptr, kBarTitle)) {
    win::RECT barRect;
    win::GetWindowRect(bar, &barRect);
    // The bar's height is used as the guard's top edge, which keeps a bar at the top of the screen
    // uncovered. It stays 0 if no bar is found.
    top = barRect.bottom - barRect.top;
  }
  SetWindowPos(win::HWND_TOPMOST, 0, top, win::GetSystemMetrics(win::SM_CXSCREEN),
               win::GetSystemMetrics(win::SM_CYSCREEN), win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
  // The first check comes with the first tick, so the guard stays for about a second even if all
  // is ready.
  SetTimer(kGuardTimer, kGuardPeriodMs);
  kiv::ui::CFont pointFont;
  pointFont.CreatePointFont(kTextPoint, settings_.fontName.c_str());
  win::LOGFONT description{};
  pointFont.GetLogFont(&description);
  description.lfWeight = kTextWeight;
  font_.CreateFontIndirect(&description);
  return win::TRUE;
}

// Starts from zero each time, so a source that has become ready drops out. The result also stays
// in flags_, where OnTimer finds it when the time is up.
int CBezelGuardDlg::CheckReadiness() {
  flags_ = 0;
  // "NOTDRIVER" is a text: a terminal without the network driver is not held for it.
  if (settings_.wlan && Bezel_GetWlanAddress().empty()) flags_ |= kNoAddress;
  if (settings_.sd && Bezel_IsSdReady() == 0) flags_ |= kNoSd;
  if (settings_.cf && Bezel_IsCfReady() == 0) flags_ |= kNoCf;
  return flags_;
}

void CBezelGuardDlg::OnTimer(win::UINT id) {
  if (id != kGuardTimer) return CDialog::OnTimer(id);
  animation_.frame = counter_ % kAnimationFrames;
  win::InvalidateRect(m_hWnd, &kAnimationRect, win::TRUE);
  ++counter_;
  // With a wait of 10, ticks 1 to 9 check readiness and tick 10 ends the wait without a new check:
  // the message rests on the flags from tick 9.
  if (counter_ == settings_.waitTime) {
    // Stopped before the message box, which handles messages while it is open and would let
    // further ticks in.
    KillTimer(kGuardTimer);
    EndDialog(1);
    if (flags_ != 0) {
      // One message at most: the missing address goes before the SD card, and that before the CF
      // card.
      const std::u16string& message = (flags_ & kNoAddress) != 0 ? settings_.wlanMessage
                                      : (flags_ & kNoSd) != 0    ? settings_.sdMessage
                                                                 : settings_.cfMessage;
      win::MessageBox(m_hWnd, message.c_str(), u"Bezelbar", win::MB_OK | win::MB_ICONEXCLAMATION);
    }
    return;
  }
  if (CheckReadiness() == 0) {
    KillTimer(kGuardTimer);
    EndDialog(1);
  }
}

void CBezelGuardDlg::OnPaint() {
  win::PAINTSTRUCT paint;
  kiv::ui::CDC dc(win::BeginPaint(m_hWnd, &paint));
  if (kiv::canvas::Canvas* canvas = dc.GetCanvas()) {
    win::RECT client;
    GetClientRect(&client);
    win::BITMAP size{};
    // Layers go from back to front: the desktop stretched to the window, the wait picture in its
    // own size, the text, then the animation with white left out.
    if (screenPicture_ != 0 && win::GetObject(screenPicture_, sizeof size, &size) != 0) {
      canvas->StretchBlt(client, screenPicture_, {0, 0, size.bmWidth, size.bmHeight});
    }
    if (waitPicture_ != 0 && win::GetObject(waitPicture_, sizeof size, &size) != 0) {
      canvas->BitBlt(kWaitPictureX, kWaitPictureY, size.bmWidth, size.bmHeight, waitPicture_, 0, 0);
    }
    dc.SelectObject(font_);
    dc.SetBkMode(win::TRANSPARENT);
    win::RECT ready = kReadyRect;
    dc.DrawText(settings_.readyMessage, &ready, win::DT_SINGLELINE | win::DT_CENTER | win::DT_VCENTER);
    animation_.Draw(*canvas, true);
  }
  win::EndPaint(m_hWnd, &paint);
}

void CBezelGuardDlg::OnDestroy() {
  DeleteBitmap(waitPicture_);
  DeleteBitmap(screenPicture_);
  CDialog::OnDestroy();
}

}  // namespace bezel
