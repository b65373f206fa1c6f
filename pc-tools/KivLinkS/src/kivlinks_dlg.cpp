#include "kivlinks/kivlinks_dlg.h"

#include <array>

#include "calltrace/stacklog.h"
#include "calltrace/stacklog_wrappers.h"
#include "common/exec.h"
#include "common/file_ops.h"
#include "kivtrigger/close_with_code.h"
#include "kivzly/zly_texts.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/format.h"
#include "platform/controls/edit.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

namespace kiv::links {
namespace {

constexpr char16_t kTrace[] = u"KivLinkSDlg";
constexpr char16_t kLogPattern[] = u"????????_KivLink.log";
// A pane that would grow beyond what an edit control holds is emptied first.
constexpr std::size_t kPaneLimit = 30000;
// Posted to the dialog when a terminal's work on a port (wParam) has ended; lParam 1 for a
// normal end.
constexpr win::UINT kEndOfWork = win::WM_APP + 1;

using kiv::text::Format;

struct Button {
  win::UINT id;
  const char16_t* caption;
};
constexpr std::array<Button, 6> kButtons{{{kIdInit, u"Init"},
                                          {kIdDeinit, u"Deinit"},
                                          {kIdOpenAll, u"Open All"},
                                          {kIdCloseAll, u"Close All"},
                                          {kIdIni, u"Ini"},
                                          {kIdWmClose, u"WM_CLOSE"}}};

// The library calls, each traced with its arguments and result; the zero-length sleeps around
// them give the library's threads the processor.
template <typename Call>
std::int32_t Traced(const char16_t* name, Call call, const char16_t* format, auto... args) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, name, format, args...);
  win::Sleep(0);
  const std::int32_t result = call();
  win::Sleep(0);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"0x%08x", static_cast<unsigned>(result));
  return result;
}

std::u16string Ansi(const char* text) { return kiv::codepage::AnsiToUtf16(text); }

std::u16string DeviceInfoText(int port) {
  ZlyDeviceInfo info{};
  ZLYGetDeviceInfo(static_cast<std::uint32_t>(port), &info);
  return Format(u"if_status=%s, ipaddr=%s, port_no=%u, device_name=%s", kiv::kivzly::InterfaceText(info.if_status),
                Ansi(info.ipaddr).c_str(), info.port_no, Ansi(info.device_name).c_str());
}

std::u16string StatusText(int port) {
  kiv::zly::ZlyStatusRecord s{};
  Traced(u"ZLYReadStatus", [&] { return ZLYReadStatus(static_cast<std::uint32_t>(port), &s); }, u"%d", port);
  const std::u16string status = kiv::kivzly::StatusText(s.status);
  return Format(u"status=%s, function=%s, total=%d/%d, data=%d/%d, filename=%s", status.c_str(),
                kiv::kivzly::FunctionText(s.function), s.total_done, s.total_count, s.data_done, s.data_total,
                Ansi(s.filename).c_str());
}

bool ReadOnShot(const std::u16string& profile) {
  std::array<char16_t, 16> value{};
  win::GetPrivateProfileString(u"MODE", u"1SHOT", u"OFF", value.data(), static_cast<win::DWORD>(value.size()),
                               profile.c_str());
  return kiv::text::EqualsNoCase(value.data(), u"ON");
}

}  // namespace

KivLinkSOptions ReadKivLinkSOptions(const std::u16string& programFolder, const std::u16string& profile) {
  KivLinkSOptions o;
  o.programFolder = programFolder;
  o.profile = profile;
  std::array<char16_t, win::MAX_PATH> title{};
  win::GetPrivateProfileString(u"APP", u"TITLE", u"NELVO_KIVLINK_S", title.data(),
                               static_cast<win::DWORD>(title.size()), profile.c_str());
  o.title = title.data();
  o.debug = win::GetPrivateProfileInt(u"APP", u"DEBUG", 0, profile.c_str()) != 0;
  o.oneShot = ReadOnShot(profile);
  return o;
}

CKivLinkSDlg::CKivLinkSDlg(KivLinkSOptions options) : options_(std::move(options)) {}

std::intptr_t CKivLinkSDlg::DoModal() {
  hwnd_ = kiv::trigger::CreateProgramWindow(options_.title, [this](win::HWND hwnd, win::UINT message,
                                                                   win::WPARAM wParam, win::LPARAM lParam) {
    return WindowProc(hwnd, message, wParam, lParam);
  });
  if (hwnd_ == 0) return -1;
  OnInitDialog();
  return kiv::modal::RunModalLoop(hwnd_, 0);
}

void CKivLinkSDlg::OnInitDialog() {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivLinkSDlg::OnInitDialog", u"");
  zlyLib_ = win::RegisterWindowMessage(u"KIVLINK_ZLYLIB");
  zlyMsg_ = win::RegisterWindowMessage(u"KIVLINK_ZLYMSG");
  // The buttons that drive each step by hand; a press is the command of its id.
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    win::CreateWindowEx(0, u"BUTTON", kButtons[i].caption, win::WS_CHILD | win::WS_VISIBLE | win::WS_TABSTOP,
                        8 + 120 * static_cast<int>(i), 8, 112, 40, hwnd_, kButtons[i].id, 0, nullptr);
  }
  for (int i = 0; i < 3; ++i) {
    paneWindows_[static_cast<std::size_t>(i)] = win::CreateWindowEx(
        0, u"EDIT", u"", win::WS_CHILD | win::WS_VISIBLE | win::ES_MULTILINE | win::ES_READONLY, 8 + 240 * i, 60, 232,
        520, hwnd_, static_cast<win::UINT>(kIdCommandPane + i), 0, nullptr);
  }
  paths_ = kiv::link::ReadKivLinkSettingsFrom(options_.profile, options_.programFolder);
  for (const std::u16string* folder : {&paths_.logPath, &paths_.destinationPath}) {
    win::MakeSureDirectoryPathExists(
        kiv::codepage::Utf16ToAnsi(kiv::path::Combine(*folder, u"temp.tmp")).c_str());
    if (folder == &paths_.logPath) kiv::cmn::DeleteOverDayFile(folder->c_str(), kLogPattern, paths_.backupDays);
  }
  if (options_.debug) win::ShowWindow(hwnd_, win::SW_SHOW);
  Post(kIdInit);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", 1);
}

win::LRESULT CKivLinkSDlg::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == zlyLib_ && zlyLib_ != 0) {
    OnZlyLib(static_cast<std::uint32_t>(wParam), static_cast<int>(lParam));
    return 0;
  }
  switch (message) {
    case kEndOfWork:
      if (wParam < kPortSlots && State(static_cast<int>(wParam)) == KIVZLY_STATE_IDLE_START) {
        if (lParam != 0 && options_.oneShot) {
          win::PostMessage(hwnd_, win::WM_CLOSE, 0, 0);
        } else {
          DlgZLYClose(static_cast<int>(wParam));
          ShowStates();
        }
      }
      return 0;
    case win::WM_COMMAND: OnCommand(win::LOWORD(static_cast<win::DWORD>(wParam))); return 0;
    case win::WM_CLOSE: OnClose(); return 0;
    default: return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

void CKivLinkSDlg::OnCommand(win::WORD id) {
  switch (id) {
    case win::IDOK:
    case win::IDCANCEL: win::EndDialog(hwnd_, id); break;
    case kIdInit: OnBtnInit(); break;
    case kIdDeinit: OnBtnDeinit(); break;
    case kIdOpenAll: OpenAll(); break;
    case kIdCloseAll: CloseAll(); break;
    case kIdIni: kiv::cmn::Kiv_ExecNoWait(u"C:\\windows\\notepad.exe", options_.profile.c_str()); break;
    case kIdWmClose: win::PostMessage(hwnd_, win::WM_CLOSE, 0, 0); break;
    default: break;
  }
}

void CKivLinkSDlg::OnBtnInit() {
  settings_ = kiv::link::ReadLinkLibrarySettingsFrom(options_.profile, options_.programFolder, false, hwnd_, zlyLib_);
  SetAll(KIVZLY_STATE_INIT_START);
  const std::u16string name = kiv::kivzly::InterfaceText(settings_.init.inter_face);
  const std::int32_t r = Traced(u"ZLYInit", [&] { return settings_.Init(); }, u"%s", name.c_str());
  if (r != kiv::zly::ZLY_RET_OK && r != kiv::zly::ZLY_RET_DUP) SetAll(KIVZLY_STATE_INIT_ERR);
  Append(0, Format(u"ZLYInit( %s, TcpipMaxIo=%d, TcpipPortNo=%d)=%s\r\n", name.c_str(), settings_.tcpMaxIo,
                   settings_.tcpPortNo, kiv::kivzly::ReturnText(r)));
  ShowStates();
}

void CKivLinkSDlg::OnBtnDeinit() {
  SetAll(KIVZLY_STATE_DEINIT_START);
  const std::int32_t r = Traced(u"ZLYDeInit", [] { return ZLYDeInit(); }, u"%s", u"void");
  Append(0, Format(u"ZLYDeInit()=%s\r\n", kiv::kivzly::ReturnText(r)));
  ShowStates();
  if (r != kiv::zly::ZLY_RET_OK) FinishIfClosing();
}

void CKivLinkSDlg::OpenAll() {
  for (int port = 1; port <= settings_.portCount; ++port) DlgZLYOpen(port);
  ShowStates();
}

void CKivLinkSDlg::CloseAll() {
  reopen_ = false;
  for (int port = 1; port <= settings_.portCount; ++port) DlgZLYClose(port);
  ContinueClosing();
  ShowStates();
}

void CKivLinkSDlg::DlgZLYOpen(int port) {
  SetState(port, KIVZLY_STATE_OPEN_START);
  const std::int32_t r =
      Traced(u"ZLYOpen", [&] { return ZLYOpen(static_cast<std::uint32_t>(port)); }, u"%d", port);
  if (r != kiv::zly::ZLY_RET_OK && r != kiv::zly::ZLY_RET_DUP) SetState(port, KIVZLY_STATE_OPEN_ERR);
  Append(0, Format(u"ZLYOpen( %d)=%s\r\n", port, kiv::kivzly::ReturnText(r)));
}

void CKivLinkSDlg::DlgZLYClose(int port) {
  const bool closeUnderWay = State(port) == KIVZLY_STATE_CLOSE_START;
  SetState(port, KIVZLY_STATE_CLOSE_START);
  const std::int32_t r =
      Traced(u"ZLYClose", [&] { return ZLYClose(static_cast<std::uint32_t>(port)); }, u"%d", port);
  if (r != kiv::zly::ZLY_RET_OK && r != kiv::zly::ZLY_RET_DUP) SetState(port, KIVZLY_STATE_CLOSE_ERR);
  Append(0, Format(u"ZLYClose( %d)=%s\r\n", port, kiv::kivzly::ReturnText(r)));
  // A port that was not open is closed already: no close end will come for it. A port whose
  // close is under way answers the same, and its close end is still to come.
  if (r == kiv::zly::ZLY_RET_DUP && !closeUnderWay) React(Reaction::CloseEnd, port);
}

void CKivLinkSDlg::OnClose() {
  reopen_ = false;
  closing_ = true;
  if (IsAllClose()) {
    PostDeinitOnce();
  } else {
    Post(kIdCloseAll);
  }
}

// A close may come while a step is still under way (the library initialising, a port opening or
// closing), and a step may fail at once: closing goes on from each step's end, so that the
// program ends whatever state its ports were in when WM_CLOSE came.
void CKivLinkSDlg::ContinueClosing() {
  if (!closing_ || deinitPosted_) return;
  const std::uint8_t library = State(0);
  if (library == KIVZLY_STATE_INIT_START || library == KIVZLY_STATE_DEINIT_START) return;
  bool underWay = false;
  for (int port = 1; port <= settings_.portCount; ++port) {
    const std::uint8_t state = State(port);
    if (state == KIVZLY_STATE_OPEN_START || state == KIVZLY_STATE_CLOSE_START) underWay = true;
  }
  if (underWay) return;  // its end comes back here
  for (int port = 1; port <= settings_.portCount; ++port) {
    const std::uint8_t state = State(port);
    if (state == KIVZLY_STATE_IDLE_START || state == KIVZLY_STATE_OPEN_ERR) DlgZLYClose(port);
  }
  if (IsAllClose()) PostDeinitOnce();
}

void CKivLinkSDlg::PostDeinitOnce() {
  if (deinitPosted_) return;
  deinitPosted_ = true;
  Post(kIdDeinit);
}

void CKivLinkSDlg::OnZlyLib(std::uint32_t event, int port) {
  if (const win::HWND watcher = win::FindWindow(nullptr, paths_.watcherTitle.c_str()); watcher != 0) {
    win::PostMessage(watcher, zlyMsg_, event, static_cast<win::LPARAM>(port));
  }
  if (port < 0 || port >= kPortSlots) return;  // no port of ours
  TraceNotification(event, port);
  const auto slot = static_cast<std::size_t>(port);
  React(ReactionFor(states_[slot], event, previous_[slot]), port);
  previous_[slot] = static_cast<std::uint8_t>(event);
  ShowStates();
}

void CKivLinkSDlg::TraceNotification(std::uint32_t event, int port) {
  const auto slot = static_cast<std::size_t>(port);
  std::u16string text = Format(u"WindowProc=%d\r\n", port);
  text += Format(u"Status[%d]=%s\r\n", port, PortStateText(states_[slot]));
  text += Format(u"  |- 前回：%s\r\n", kiv::kivzly::EventText(previous_[slot]));
  text += Format(u"  |- 今回：%s\r\n", kiv::kivzly::EventText(event));
  text += Format(u"  |- DeviceInfo(%d)=  %s\r\n", port, DeviceInfoText(port).c_str());
  text += Format(u"  |- ReadStatus(%d)=  %s\r\n", port, StatusText(port).c_str());
  kiv::zly::ZlyErrStatRecord e{};
  Traced(u"ZLYReadErrStat", [&] { return ZLYReadErrStat(static_cast<std::uint32_t>(port), &e); }, u"%d", port);
  if (e.side != 0) {
    const std::u16string side = kiv::kivzly::SideText(e.side);
    text += Format(u"  |- ReadErrStat(%d)= %s\r\n", port,
                   Format(u"\r\n      side=%s\r\n      command=%s\r\n      category=%x\r\n      detail=%x\r\n      "
                          u"func_name=%s\r\n      last_error=%x",
                          side.c_str(), kiv::kivzly::CommandText(e.command), e.category, e.detail,
                          Ansi(e.fName).c_str(), e.lastErr)
                       .c_str());
  }
  Append(1, text);
}

void CKivLinkSDlg::React(Reaction reaction, int port) {
  switch (reaction) {
    case Reaction::None: break;
    case Reaction::InitEnd:
      SetAll(KIVZLY_STATE_INIT_END);
      if (!closing_) Post(kIdOpenAll);
      break;
    case Reaction::InitError: SetAll(KIVZLY_STATE_INIT_ERR); break;
    case Reaction::OpenEnd: SetState(port, KIVZLY_STATE_IDLE_START); break;
    case Reaction::OpenError: SetState(port, KIVZLY_STATE_OPEN_ERR); break;
    case Reaction::IdleEnd:
    case Reaction::ClosePort:
      // The terminal's end is sent while the session's last notifications are still queued:
      // the port is closed after them, so that they find it still serving.
      win::PostMessage(hwnd_, kEndOfWork, static_cast<win::WPARAM>(port), reaction == Reaction::IdleEnd ? 1 : 0);
      break;
    case Reaction::CloseEnd:
      SetState(port, KIVZLY_STATE_CLOSE_END);
      if (reopen_) DlgZLYOpen(port);
      if (closing_ && IsAllClose()) PostDeinitOnce();
      break;
    case Reaction::CloseError: SetState(port, KIVZLY_STATE_CLOSE_ERR); break;
    case Reaction::DeinitEnd:
      SetAll(KIVZLY_STATE_DEINIT_END);
      FinishIfClosing();
      break;
    case Reaction::DeinitError:
      SetAll(KIVZLY_STATE_DEINIT_ERR);
      FinishIfClosing();
      break;
    case Reaction::DeinitOther: FinishIfClosing(); break;
  }
  ContinueClosing();
}

void CKivLinkSDlg::FinishIfClosing() {
  if (!closing_) return;
  win::Sleep(3000);
  win::EndDialog(hwnd_, 0);
}

bool CKivLinkSDlg::IsAllClose() {
  std::u16string text = u"IsAllClose Start\r\n";
  bool all = true;
  for (int port = 1; port <= settings_.portCount; ++port) {
    text += Format(u"[%d]=%s\r\n", port, PortStateText(State(port)));
    all = all && IsClosedState(State(port));
  }
  Append(1, text + u"IsAllClose End\r\n");
  return all;
}

void CKivLinkSDlg::SetAll(std::uint8_t state) { states_.fill(state); }

void CKivLinkSDlg::Post(win::WORD id) { win::PostMessage(hwnd_, win::WM_COMMAND, win::MAKEWPARAM(id, 0), 0); }

void CKivLinkSDlg::Append(int pane, const std::u16string& text) {
  std::u16string& shown = panes_[static_cast<std::size_t>(pane)];
  if (shown.size() + text.size() > kPaneLimit) shown.clear();
  shown += text;
  if (const win::HWND edit = paneWindows_[static_cast<std::size_t>(pane)]) win::SetWindowText(edit, shown.c_str());
}

void CKivLinkSDlg::ShowStates() {
  std::u16string text;
  for (int port = 0; port <= settings_.portCount && port < kPortSlots; ++port)
    text += Format(u"[%d] %s\r\n", port, PortStateText(State(port)));
  panes_[2] = text;
  if (paneWindows_[2] != 0) win::SetWindowText(paneWindows_[2], text.c_str());
}

}  // namespace kiv::links
