// CKivMenuDlg: the menu program's main window, built from the form INI _MenuFrm.ini; its pages
// come from _Menu.ini. It keeps the history of opened pages and the item that opened each
// level, maps digit and function keys to items, runs applications, programs, sends and deletes,
// lets menu-sheet codes run items, and sends the collected data automatically when the terminal
// goes into its IO box.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kivapp/kiv_net.h"
#include "kivapp/kiv_scan.h"
#include "kivapp/screens/kiv_base_dlg.h"
#include "kivapp/screens/kiv_bitmap_man.h"
#include "kivapp/screens/kiv_color_man.h"
#include "kivapp/screens/kiv_font_man.h"
#include "kivmenu/menu_item.h"

namespace kiv::menu {

class CKivMenuApp;

// Dialog templates of the menu program (empty shells: the controls come from the layouts).
inline constexpr win::UINT kMenuTemplateId = 132;
inline constexpr win::UINT kLoginTemplateId = 130;
inline constexpr win::UINT kSendTemplateId = 133;
inline constexpr win::UINT kAppTemplateId = 102;

// Controls and commands the dialog relies on.
inline constexpr win::UINT kTitleId = 1000;
inline constexpr win::UINT kFirstKeyButtonId = 1011;
inline constexpr win::UINT kFirstItemButtonId = 2001;
inline constexpr win::UINT kSendButtonId = 1057;
inline constexpr win::UINT kSheetItemCommand = 2010;
inline constexpr win::UINT kSendWindowCommand = 2013;
inline constexpr win::UINT kStartMenuCommand = 2014;
inline constexpr win::UINT kClockCommand = 2015;
inline constexpr win::UINT kSendTimer = 1;
inline constexpr win::UINT kSendTimerMs = 1000;

// A question box's answer counts as yes when it is 1 (OK, Yes) or 6.
inline bool IsYesAnswer(int answer) { return answer == 1 || answer == 6; }

// Message `message` used as a format whose one argument is the caption ("%s" once, "%%").
std::u16string WithCaption(std::int32_t message, const std::u16string& caption);

// The reader of menu-sheet codes: the laser reader, set up to notify the menu window and opened
// with the sheet's symbologies while a page shows (MENUSHEET=1). Reads the screen driver
// presents for every screen reach it too.
class MenuSheetReader {
 public:
  MenuSheetReader();
  ~MenuSheetReader();
  MenuSheetReader(const MenuSheetReader&) = delete;
  MenuSheetReader& operator=(const MenuSheetReader&) = delete;

  void Setting(win::HWND window);
  void Open(std::uint32_t symbologies);
  void Close();
  bool IsOpen() const { return open_; }
  // The reads a notification brings (0 while closed).
  int OnScan(win::WPARAM wParam, win::LPARAM lParam);
  std::u16string GetText(int index) const;

 private:
  void Reader();

  std::unique_ptr<kiv::app::CKivScanMan> scans_;  // made at the first use
  bool open_ = false;
};

class CKivMenuDlg : public kiv::app::CKivBaseDlg {
 public:
  explicit CKivMenuDlg(CKivMenuApp* app, kiv::ui::CWnd* parent = nullptr);
  ~CKivMenuDlg() override;

  win::BOOL OnInitDialog() override;
  win::BOOL OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
  win::BOOL PreTranslateMessage(win::MSG* msg) override;
  win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
  void OnTimer(win::UINT id) override;
  void OnDestroy() override;

  void ShowMenuPage(const char16_t* page);
  void RunItem(const MenuItem& item, int index);
  void SetActive(int resume);
  // SetActive(0) without the send button rule.
  void Suspend();
  int OnLZRScanning(win::WPARAM wParam, win::LPARAM lParam);
  void AdjustClock();
  int RunLogin();
  win::LRESULT OnMenuRestart(win::WPARAM wParam, win::LPARAM lParam);

  // Data send and its checks.
  int HasUploadData() const;
  // The names of the upload data files (none beginning with ".").
  std::vector<std::u16string> UploadFiles() const;
  int HasMasterScript() const;
  win::DWORD WaitInCradle(kiv::ui::CWnd& sendWindow, int polls);
  int WaitLanLink(kiv::ui::CWnd& sendWindow, int polls);
  int WaitWlanLink(kiv::ui::CWnd& sendWindow, int polls);
  int WaitForAddress(kiv::ui::CWnd& sendWindow, int polls, bool inIoBox);
  win::LRESULT GetBezelStatus(win::WPARAM which) const;
  std::int32_t RunSendProgram();
  // sent: the upload data files present when the send began.
  std::int32_t ReadSendResult(const std::vector<std::u16string>& sent);
  bool DeleteSendResult();
  void DataSend();
  void SendAndRefresh();
  void ManualSend();
  int RunIoBox(const MenuItem& item, const char16_t* options);
  std::int32_t RunIoBoxProgram(const MenuItem& item, std::u16string& text);
  void ShowRestartNotice(const std::u16string& text, const std::u16string& caption, const char16_t* options);
  void ShowSendWindow();

  bool RestartRequested() const { return restart_ != 0; }
  // The page history and the focus memory (tests read them).
  const std::vector<std::u16string>& History() const { return history_; }
  std::uint8_t Depth() const { return depth_; }
  std::uint8_t SendLatch() const { return sendLatch_; }

 private:
  void OnItemButton(int n);
  void OnFunctionKey(int n);
  void StartMenu();
  void DeleteData(const MenuItem& item);
  std::int32_t RunProgramItem(const MenuItem& item, std::uint32_t* exitCode);
  bool RunItemProgram(const MenuItem& item, std::uint32_t* exitCode);
  void ApplySendButtonRule();
  void SetSendCaption();
  void ReadTerminalSettings();
  void NotifyBarIcon();
  void BringToFront();
  void RefocusAfterSend(win::HWND noted);
  void ShowItem(kiv::ui::CWnd* button, const MenuItem& item, int number);
  bool LinkChecks(kiv::ui::CWnd& sendWindow, std::int32_t& failure);
  void ShowLinkFailure(std::int32_t message);
  std::u16string UploadPattern() const;
  std::u16string ResultFilePath() const;
  void PruneFlashBackup();

  CKivMenuApp* app_;
  // Members in the order the menu's dialog keeps them.
  std::u16string menuIni_;
  kiv::app::CKivFontMan itemFonts_;
  kiv::app::CKivColorMan itemColours_;
  kiv::app::CKivBitmapMan itemBitmaps_;
  kiv::app::CKivNetMan pc_;
  MenuSheetReader sheet_;
  std::array<MenuItem, 10> items_;
  std::array<MenuItem, 4> keys_;
  std::vector<std::u16string> history_;
  std::u16string sendProgram_;
  std::u16string sendArgs_;
  std::u16string initDelete_;
  std::u16string group_;
  std::u16string terminal_;
  std::u16string sendCaptionCradle_;
  std::u16string sendCaptionOther_;
  std::uint8_t login_ = 0;
  std::uint8_t timeAdjust_ = 0;
  std::uint8_t menuSheet_ = 0;
  std::uint8_t sendLatch_ = 1;
  std::uint8_t restart_ = 0;
  std::uint8_t depth_ = 0;
  std::array<std::uint8_t, 6> focusMemory_{};
  std::uint8_t sendMenu_ = 0;
  std::uint8_t linkKind_ = 0;
  std::uint8_t cradleSend_ = 1;
  bool sending_ = false;
};

// The menu program's application object: start-up, the dialog, shutdown.
class CKivMenuApp {
 public:
  // The owns-bar bit of the flag word.
  static constexpr std::uint32_t kOwnsBar = 1;

  // Runs the whole program with its command line; the exit code (always 0).
  int InitInstance(std::u16string_view commandLine);

  bool OwnsBar() const { return (flags_ & kOwnsBar) != 0; }
  // The dialog while it runs (null before and after).
  CKivMenuDlg* Dialog() const { return dialog_; }
  // The form INI: <module>\..\INI\_MenuFrm.ini, else <module>\_MenuFrm.ini.
  static std::u16string FormIniPath();

 private:
  std::uint32_t flags_ = 0;
  CKivMenuDlg* dialog_ = nullptr;
};

}  // namespace kiv::menu
