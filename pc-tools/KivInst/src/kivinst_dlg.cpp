#include "kivinst/kivinst_dlg.h"

#include <array>

#include "calltrace/stacklog.h"
#include "common/exec.h"
#include "common/kiv_window.h"
#include "common/lang.h"
#include "kivinst/installer_dialog.h"
#include "kivinst/setup_prompt.h"
#include "kivzlynk/zly_constants.h"
#include "platform/codepage/format.h"
#include "platform/controls/dialog.h"
#include "platform/files/pathstr.h"
#include "platform/profile/profile.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"
#include "syncgate/sync_manager.h"

namespace kiv::inst {
namespace {

constexpr char16_t kTrace[] = u"KivInst";

std::u16string Message(std::uint32_t number) {
  return kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(static_cast<std::int32_t>(number));
}

int Box(std::uint32_t number, win::UINT type) {
  const std::u16string title = Message(15002);
  return win::MessageBox(0, Message(number).c_str(), title.c_str(), type);
}

bool StepPrompt(std::uint32_t number) { return SetupPrompt(Message(number), Message(15002)); }

// Runs this program for a step. A child that cannot start counts as failed (exit code 1).
std::uint32_t RunStep(const std::u16string& self, const char16_t* step) {
  std::uint32_t code = 1;
  if (!kiv::cmn::Kiv_ExecWait(self.c_str(), step, &code)) return 1;
  return code;
}

std::uint32_t Step0() {
  if (win::FindWindow(nullptr, u"NELVO_KIVNAVI") != 0 || win::FindWindow(nullptr, u"NELVO_KIVLINK") != 0) {
    if (Box(15003, win::MB_OKCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) != win::IDOK) return 15004;
  }
  if (!kiv::cmn::Kiv_PostCloseMessage(nullptr, u"NELVO_KIVNAVI", 1000)) {
    Box(15005, win::MB_OK | win::MB_ICONEXCLAMATION);
    return 15005;
  }
  if (!kiv::cmn::Kiv_PostCloseMessage(nullptr, u"NELVO_KIVLINK", 1000)) {
    Box(15006, win::MB_OK | win::MB_ICONEXCLAMATION);
    return 15006;
  }
  if (kiv::syncgate::IsSyncManagerUsbOn()) Box(15007, win::MB_OK);
  return 0;
}

std::uint32_t Step1(const std::u16string& self) {
  if (!StepPrompt(15008)) return 15009;
  while (true) {
    std::uint32_t shown = 15007;
    if (!kiv::syncgate::IsSyncManagerUsbOn()) {
      const std::uint32_t code = RunStep(self, u"1");
      if (code == 0) return 0;
      shown = code;
    }
    Box(shown, win::MB_OK);
    if (!StepPrompt(15008)) return 15009;
  }
}

std::uint32_t Step2(const std::u16string& self) {
  if (!StepPrompt(15012)) return 15013;
  while (true) {
    if (Box(15024, win::MB_OKCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2) == win::IDOK) {
      const std::uint32_t code = RunStep(self, u"2");
      if (code == 0) {
        Box(15015, win::MB_OK | win::MB_ICONINFORMATION);
        return 0;
      }
      Box(code, win::MB_OK);
    }
    if (!StepPrompt(15012)) return 15013;
  }
}

}  // namespace

std::uint32_t RunStepMode(const std::u16string& self) {
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"NELVO_KIVINST_MUTEX");
  if (mutex == 0) return 0;
  if (Step0() == 0 && Step1(self) == 0) Step2(self);
  kiv::cmn::EndAppMutex(mutex);
  return 0;
}

CKivInstDlg::CKivInstDlg(std::u16string programFolder, Mode mode)
    : programFolder_(std::move(programFolder)), mode_(std::move(mode)) {
  zly_.macros.programFolder = programFolder_;
}

CKivInstDlg::~CKivInstDlg() = default;

std::uint32_t CKivInstDlg::DoModal() {
  const auto attach = [this](win::HWND hwnd) {
    kiv::windows::SetProc(hwnd, [this](win::HWND h, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
      return WindowProc(h, message, wParam, lParam);
    });
  };
  hwnd_ = kiv::dialogs::CreateDialogFromTemplate(InstallerDialogTemplate(), 0, attach, 0);
  if (hwnd_ == 0) return 1;
  OnInitDialog();
  // Keys keep their dialog meaning: Enter and Escape end a dialog left waiting.
  const win::HWND dialog = hwnd_;
  return static_cast<std::uint32_t>(kiv::modal::RunModalLoop(hwnd_, 0, [dialog](win::MSG& m) {
    return win::IsDialogMessage(dialog, &m) != win::FALSE;
  }));
}

void CKivInstDlg::OnInitDialog() {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivInstDlg::OnInitDialog", u"%d", mode_.step);
  linkMessage_ = win::RegisterWindowMessage(u"KIVHINST_ZLYLIB");
  win::SetWindowText(hwnd_, Message(15002).c_str());
  cancel_ = win::GetDlgItem(hwnd_, kCancel);
  ShowCancel(false);
  previousStatus_ = previousFunction_ = 0;
  // A script named on the command line gets the values of the last device report fetched; a
  // report no script may be made with stops the run before anything is sent.
  if (mode_.step == kScriptStep && SetDeviceScript(programFolder_, zly_.macros) == kDeviceInfoFailed) {
    End(kDeviceInfoFailed);
  } else {
    Post(kInit);
  }
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 1);
}

void CKivInstDlg::Post(win::WORD id) { win::PostMessage(hwnd_, win::WM_COMMAND, win::MAKEWPARAM(id, 0), 0); }

void CKivInstDlg::End(std::intptr_t result) {
  if (ended_) return;
  ended_ = true;
  win::EndDialog(hwnd_, result);
}

void CKivInstDlg::ShowCancel(bool show) { win::ShowWindow(cancel_, show ? win::SW_SHOW : win::SW_HIDE); }

void CKivInstDlg::ResetTo(std::uint32_t message) { ResetProgress(hwnd_, Message(message)); }

void CKivInstDlg::Query(int kind, const std::u16string& pattern) {
  queryKind_ = kind;
  answers_.assign(256, kiv::zly::ZlyFileInfo{});
  zly_.GetFileInfo(pattern, answers_.data());
}

win::LRESULT CKivInstDlg::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == linkMessage_ && linkMessage_ != 0) {
    OnLinkEvent(static_cast<std::uint32_t>(wParam));
    return 0;
  }
  if (message == win::WM_COMMAND) {
    OnCommand(win::LOWORD(static_cast<win::DWORD>(wParam)));
    return 0;
  }
  if (message == win::WM_CLOSE) {
    End(win::IDCANCEL);
    return 0;
  }
  return win::DefDlgProc(hwnd, message, wParam, lParam);
}

void CKivInstDlg::OnCommand(win::WORD id) {
  using kiv::kivzly::CKivZLY;
  switch (id) {
    case win::IDOK:
    case win::IDCANCEL: End(id); break;
    case kInit:
      if (zly_.Init(hwnd_, linkMessage_) != 0) {
        const std::u16string title = Message(15002);
        win::MessageBox(hwnd_, u"ZLYInit Error", title.c_str(), win::MB_OK);
        End(1);
      }
      break;
    case kOpen: zly_.Open(); break;
    // The library encloses every name it queues in double quotes itself (and refuses one
    // holding a quote), so the patterns go to it bare: the script line is /I "pattern" all the same.
    case kGetFileInfo1: Query(1, u"\\Windows\\プログラム\\*.*"); break;
    case kGetFileInfo2: Query(2, u"\\Windows\\スタート メニュー\\プログラム\\*.*"); break;
    case kGetFileInfo3: Query(3, u"\\Windows\\Welcome.0804.dll"); break;
    case kGetFileInfo4: {
      const std::u16string ini =
          kiv::path::Combine(programFolder_, kiv::text::Format(u"KivInst%s.ini", language_.c_str()));
      std::array<char16_t, 260> pattern{};
      win::GetPrivateProfileString(u"PATH", u"WMCHECK", u"\\Windows\\Start Menu\\Programs\\*.*", pattern.data(),
                                   static_cast<win::DWORD>(pattern.size()), ini.c_str());
      Query(4, pattern.data());
      break;
    }
    case kRecvFile: zly_.RecvFile(u"\\Temp\\KivSetup\\DevInfo.ini", programFolder_); break;
    case kSetScript: zly_.SetScript(mode_.script); break;
    case kEndSession: zly_.EndSession(); break;
    case kHiddenEnd: Post(kEndSession); break;
    case kClose: zly_.Close(); break;
    case kDeinit: zly_.DeInit(); break;
    case kCancel:
      if (zly_.operation() == CKivZLY::kOpen) {
        win::EnableWindow(cancel_, win::FALSE);
        exitCode_ = kOpenFailed;
        zly_.Close();
      }
      break;
    default: break;
  }
}

void CKivInstDlg::OnLinkEvent(std::uint32_t event) {
  using kiv::kivzly::CKivZLY;
  using namespace kiv::zly;
  const bool end = event == ZLY_COMMAND_END;
  const bool error = event == ZLY_COMMAND_ERROR;
  const bool progress = event == ZLY_STATUS_CHANGE1 || event == ZLY_STATUS_CHANGE2;
  const auto fail = [&](std::uint32_t code) {
    zly_.ReadErrStat();
    exitCode_ = code;
    ResetTo(15020);
    Post(kClose);
  };
  switch (zly_.operation()) {
    case CKivZLY::kInit:
      if (end) {
        ResetTo(15016);
        ShowCancel(true);
        Post(kOpen);
      }
      break;
    case CKivZLY::kOpen:
      if (error || event == ZLY_OPEN_ERROR) {
        ShowCancel(false);
        ResetTo(15017);
        exitCode_ = kOpenFailed;
        Post(kClose);
      } else if (event == ZLY_OPEN_END) {
        ShowCancel(false);
        if (mode_.step == 1) {
          ResetTo(15023);
          Post(kGetFileInfo1);
        } else if (mode_.step == 2) {
          ResetTo(15018);
          Post(kRecvFile);
        } else if (mode_.step == kScriptStep) {
          ResetTo(15019);
          Post(kSetScript);
        }
      }
      break;
    case CKivZLY::kGetFileInfo:
      if (end) OnFileInfoEnd();
      if (error) fail(kFileInfoFailed);
      if (progress) Progress();
      break;
    case CKivZLY::kRecvFile:
      if (end) {
        std::uint32_t status = 0, function = 0;
        zly_.ReadStatus(&status, &function);
        ResetTo(15019);
        if (const std::uint32_t r = SetDeviceScript(programFolder_, zly_.macros); r == 0) {
          mode_.script = u"KivSetup.txt";
          Post(kSetScript);
        } else {
          exitCode_ = r;
          ResetTo(15020);
          Post(kClose);
        }
      }
      if (error) fail(kDeviceInfoFailed);
      if (progress) Progress();
      break;
    case CKivZLY::kSetScript:
      if (end) {
        ClearFileProgress(hwnd_);
        std::uint32_t status = 0, function = 0;
        zly_.ReadStatus(&status, &function);
        if (status == ZLY_STS_END && function == ZLY_NON_EXEC && previousStatus_ == ZLY_STS_END) {
          ResetTo(15020);
          Post(kClose);
        }
        previousStatus_ = status;
        previousFunction_ = function;
      }
      if (error) fail(kScriptFailed);
      if (progress) Progress();
      break;
    case CKivZLY::kEndSession:
      if (end || error) {
        ResetTo(15020);
        Post(kClose);
      }
      break;
    case CKivZLY::kClose:
      if (error || event == ZLY_CLOSE_END) {
        ResetTo(15020);
        Post(kDeinit);
      }
      break;
    case CKivZLY::kDeInit:
      if (end || error) End(static_cast<std::intptr_t>(exitCode_));
      break;
    default: break;
  }
}

void CKivInstDlg::OnFileInfoEnd() {
  const bool found = !answers_.empty() && answers_[0].name[0] != '\0';
  const ProbeStep next = ProbeAfter(queryKind_, found);
  if (next.nextQuery != 0) {
    ResetTo(15023);
    Post(next.nextQuery == 2 ? kGetFileInfo2 : kGetFileInfo3);
  } else if (!next.language.empty()) {
    language_ = next.language;
    CheckLanguage();
  } else {
    system_ = next.system;
    ChooseScript();
  }
}

void CKivInstDlg::CheckLanguage() {
  if (CheckPcOS(programFolder_, language_)) {
    ResetTo(15023);
    Post(kGetFileInfo4);
  } else {
    exitCode_ = kLanguageCheckFailed;
    ResetTo(15020);
    Post(kEndSession);
  }
}

void CKivInstDlg::ChooseScript() {
  mode_.script = kiv::text::Format(u"Is%s%s.txt", language_.c_str(), system_.c_str());
  ResetTo(15019);
  Post(kSetScript);
}

void CKivInstDlg::Progress() {
  std::u16string name, percent;
  std::uint32_t done = 0, total = 0;
  zly_.GetFileStatus(&name, &done, &total, &percent);
  ShowFileProgress(hwnd_, name, done, total, percent);
}

std::uint32_t RunKivInst(const std::vector<std::u16string>& arguments, const std::u16string& programFolder,
                         const std::u16string& self) {
  const Mode mode = ModeFor(arguments.empty() ? nullptr : &arguments.front());
  if (mode.stepMode) return RunStepMode(self);
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"NELVO_KIVINST_SCR_MUTEX");
  if (mutex == 0) return kOtherDialog;
  std::uint32_t code = 0;
  {
    CKivInstDlg dialog(programFolder, mode);
    code = dialog.DoModal();
  }
  kiv::cmn::EndAppMutex(mutex);
  return code;
}

}  // namespace kiv::inst
