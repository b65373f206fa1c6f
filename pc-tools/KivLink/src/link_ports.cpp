#include "kivlink/link_ports.h"
#include "kivlink/terminal_folders.h"

#include <filesystem>
#include <optional>

#include "calltrace/stacklog.h"
#include "calltrace/stacklog_wrappers.h"
#include "common/lang.h"
#include "kivlink/link_scripts.h"
#include "kivlink/screen_copy.h"
#include "kivzlynk/zly_constants.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"

namespace kiv::link {
namespace {

constexpr char16_t kTrace[] = u"KivLinkDlg";
constexpr char16_t kWorkingScript[] = u"~CMD.scr";
// The script of a link command file or a screen copy, the folder of the copies a command file
// sends under other names, and the folder that receives the terminal's screen.
constexpr char16_t kCommandScript[] = u"~APP.scr";
constexpr char16_t kStagingFolder[] = u"~APP";
constexpr char16_t kScreenFolder[] = u"~HCOPY";
constexpr win::UINT kOpenTimeoutMs = 15000;
// A request waits this long for a terminal to come (timer id above every port number).
constexpr win::UINT kTerminalWaitTimer = 0x8000;
constexpr win::UINT kTerminalWaitMs = 15000;

// The library calls, each traced with its arguments and result; the calls that change a port or
// the library yield the processor before and after.
template <typename Call>
std::int32_t Traced(const char16_t* name, bool yield, Call call, const char16_t* format, auto... args) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, name, format, args...);
  if (yield) win::Sleep(0);
  const std::int32_t result = call();
  if (yield) win::Sleep(0);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", result);
  return result;
}

std::int32_t ZLYOpen_Log(int port) {
  return Traced(u"ZLYOpen", true, [&] { return ZLYOpen(static_cast<std::uint32_t>(port)); }, u"%d", port);
}
std::int32_t ZLYClose_Log(int port) {
  return Traced(u"ZLYClose", true, [&] { return ZLYClose(static_cast<std::uint32_t>(port)); }, u"%d", port);
}
std::int32_t ZLYDeInit_Log() { return Traced(u"ZLYDeInit", true, [] { return ZLYDeInit(); }, u""); }
std::int32_t ZLYSetScript_Log(int port, const std::string& file) {
  const std::u16string shown = kiv::codepage::AnsiToUtf16(file);
  return Traced(
      u"ZLYSetScript", true, [&] { return ZLYSetScript(static_cast<std::uint32_t>(port), file.c_str()); }, u"%d, %s",
      port, shown.c_str());
}
std::int32_t ZLYEndSession_Log(int port) {
  return Traced(u"ZLYEndSession", true, [&] { return ZLYEndSession(static_cast<std::uint32_t>(port), nullptr); },
                u"%d", port);
}
std::int32_t ZLYGetOperationMode_Log(int port, std::uint8_t* mode) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, u"ZLYGetOperationMode", u"%d", port);
  const std::int32_t result = ZLYGetOperationMode(static_cast<std::uint32_t>(port), mode);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d : %d", result, *mode);
  return result;
}
std::int32_t ZLYReadStatus_Log(int port, kiv::zly::ZlyStatusRecord* status) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, u"ZLYReadStatus", u"%d", port);
  const std::int32_t result = ZLYReadStatus(static_cast<std::uint32_t>(port), status);
  if (g_bStacklog) {
    const std::u16string name = kiv::codepage::AnsiToUtf16(status->filename);
    log_end(kTrace, __LINE__, u"%d : status=%u, function=%u, filename=%s, %u/%u, %u/%u", result, status->status,
            status->function, name.c_str(), status->total_done, status->total_count, status->data_done,
            status->data_total);
  }
  return result;
}

std::optional<std::string> ReadBytes(const std::u16string& path) {
  const auto host = kiv::machine::ToHostPath(path);
  std::string bytes;
  if (!host || !kiv::files::ReadAll(*host, bytes)) return std::nullopt;
  return bytes;
}

bool WriteBytes(const std::u16string& path, const std::string& bytes) {
  const auto host = kiv::machine::ToHostPath(path);
  return host && kiv::files::WriteAllAtomic(*host, bytes);
}

void RemoveFolder(const std::u16string& path) {
  std::error_code ignored;
  if (const auto host = kiv::machine::ToHostPath(path)) std::filesystem::remove_all(*host, ignored);
}

}  // namespace

LinkPorts::LinkPorts(win::HWND dialog, std::u16string programFolder, std::u16string script,
                     std::u16string watcherTitle)
    : dialog_(dialog),
      programFolder_(std::move(programFolder)),
      script_(std::move(script)),
      watcherTitle_(std::move(watcherTitle)) {
  zlyLib_ = win::RegisterWindowMessage(u"KIVLINK_ZLYLIB");
  zlyMsg_ = win::RegisterWindowMessage(u"KIVLINK_ZLYMSG");
  sendApp_ = win::RegisterWindowMessage(u"KIVLINK_SENDAPP");
  hardCopy_ = win::RegisterWindowMessage(u"KIVLINK_HCOPY");
}

bool LinkPorts::Start() {
  settings_ = ReadLinkLibrarySettings(programFolder_, IsCmdLineMode(), dialog_, zlyLib_);
  const TerminalFolders folders = ReadTerminalFolders(programFolder_);
  ZLYSetTerminalFolders(folders.writable.c_str(), folders.readable.c_str(), folders.keepOut.c_str());
  const std::int32_t result = Traced(u"ZLYInit", true, [&] { return settings_.Init(); }, u"%d, %u",
                                     settings_.init.inter_face, settings_.tcpPortNo);
  if (result != 0) return false;
  OpenAllComPorts();
  return true;
}

bool LinkPorts::Handles(win::UINT message) const {
  return message == win::WM_TIMER || message == win::WM_CLOSE ||
         (message != 0 && (message == zlyLib_ || message == sendApp_ || message == hardCopy_));
}

win::LRESULT LinkPorts::OnMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == zlyLib_) {
    OnLinkEvent(static_cast<std::uint32_t>(wParam), static_cast<int>(lParam));
  } else if (message == win::WM_TIMER) {
    OnTimer(static_cast<win::UINT>(wParam));
  } else if (message == win::WM_CLOSE) {
    OnClose();
  } else if (message == sendApp_) {
    return OnSendApp(wParam);
  } else if (message == hardCopy_) {
    return OnHardCopy();
  }
  return 0;
}

void LinkPorts::OnLinkEvent(std::uint32_t event, int port) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivLinkDlg::WindowProc", u"%u, %d", event, port);
  if (const win::HWND watcher = FindWindow_Log(nullptr, watcherTitle_.c_str()); watcher != 0)
    PostMessage_Log(watcher, zlyMsg_, event, port);
  const bool inRange = port >= 1 && port <= kMaxPorts;
  if (inRange) {
    if (event == kiv::zly::ZLY_OPEN_END) connected_[static_cast<std::size_t>(port)] = true;
    if (event == kiv::zly::ZLY_CLOSE_END || event == kiv::zly::ZLY_OPEN_ERROR || event == kiv::zly::ZLY_COMMAND_ERROR ||
        event == kiv::zly::ZLY_INDICATION_END)
      connected_[static_cast<std::size_t>(port)] = false;
  }
  if (request_ != nullptr && port == request_->port && !request_->done) {
    if (event == kiv::zly::ZLY_COMMAND_END) {
      // The record may already show the session's end, which the script reaches only after
      // its last step, the buzzer, went well.
      kiv::zly::ZlyStatusRecord status{};
      ZLYReadStatus_Log(port, &status);
      if (status.status == kiv::zly::ZLY_STS_END &&
          (status.function == kiv::zly::ZLY_BUZZER_EXEC || status.function == kiv::zly::ZLY_NON_EXEC)) {
        request_->done = true;
        request_->result = 0;
      }
    }
    if (!connected_[static_cast<std::size_t>(port)] && !request_->done) {
      request_->done = true;
      request_->result = kMsgCommandError;
    }
    if (request_->done) win::PostMessage(dialog_, win::WM_NULL, 0, 0);  // wakes the request's loop
  }
  // A terminal came while a request waits for one (the event may come sent, not posted, and a
  // sent message does not end the request loop's wait).
  if (waitingForTerminal_ && event == kiv::zly::ZLY_OPEN_END) win::PostMessage(dialog_, win::WM_NULL, 0, 0);
  if (!inRange) {
    if (g_bStacklog) log_end(kTrace, __LINE__, u"");
    return;
  }
  const PortState state = State(port);
  if (!IsCmdLineMode()) {
    if (SessionEnded(event, port) && state == PortState::Open && IsTcp()) {
      // A TCP port stays taken after its session until it is closed: released and opened
      // again, so that the next terminal finds it.
      CloseComPort(port, PortState::CloseAndReopen);
    } else if (event == kiv::zly::ZLY_COMMAND_ERROR || event == kiv::zly::ZLY_OPEN_ERROR) {
      if (state != PortState::Idle) {
        CloseComPort(port, PortState::CloseAndReopen);
      } else {
        Sleep_Log(settings_.waitTime);
        OpenComPort(port);
      }
    } else {
      if (event == kiv::zly::ZLY_OPEN_END) Sleep_Log(settings_.waitTime);
      if (state == PortState::CloseAndEnd) {
        ExitModule();
      } else if (state == PortState::CloseAndReopen && event == kiv::zly::ZLY_CLOSE_END) {
        Sleep_Log(settings_.waitTime);
        OpenComPort(port);
      }
    }
  } else if (event == kiv::zly::ZLY_OPEN_ERROR) {
    if (IsComPortOpen()) CloseAllComPorts(PortState::CloseAndReopen);
    Box(kMsgOpenError, win::MB_ICONERROR);
  } else if (event == kiv::zly::ZLY_COMMAND_ERROR) {
    CloseAllComPorts(PortState::CloseAndReopen);
    Box(kMsgCommandError, win::MB_ICONERROR);
    DeleteFile_Log(kiv::path::Combine(programFolder_, kWorkingScript).c_str());
  } else if (state == PortState::Open && event == kiv::zly::ZLY_OPEN_END) {
    Sleep_Log(settings_.waitTime);
    ExecZlyScript(script_);
  } else if (state == PortState::Script && event == kiv::zly::ZLY_OPEN_END && !scriptSet_[static_cast<std::size_t>(port)]) {
    // A terminal that came after the script started gets it now.
    Sleep_Log(settings_.waitTime);
    if (!SetWorkingScript(port)) DeleteFile_Log(kiv::path::Combine(programFolder_, kWorkingScript).c_str());
  } else if (state == PortState::Script && event == kiv::zly::ZLY_COMMAND_END) {
    kiv::zly::ZlyStatusRecord status{};
    ZLYReadStatus_Log(port, &status);
    if (status.function == kiv::zly::ZLY_BUZZER_EXEC || status.function == kiv::zly::ZLY_NON_EXEC) {
      CloseAllComPorts(PortState::CloseAndEnd);
      Box(kMsgScriptEnded, win::MB_ICONINFORMATION);
      DeleteFile_Log(kiv::path::Combine(programFolder_, kWorkingScript).c_str());
    }
  } else if ((state == PortState::CloseAndEnd || state == PortState::CloseAndReopen) &&
             event == kiv::zly::ZLY_CLOSE_END) {
    SetState(port, PortState::Idle);
    if (!IsComPortOpen()) ExitModule();
  }
  if (g_bStacklog) log_end(kTrace, __LINE__, u"");
}

bool LinkPorts::IsTcp() const {
  return settings_.init.inter_face == ZLY_IF_TCPIP || settings_.init.inter_face == ZLY_IF_TCPIP_NEW;
}

bool LinkPorts::SessionEnded(std::uint32_t event, int port) {
  if (event == kiv::zly::ZLY_INDICATION_END) return true;
  if (event != kiv::zly::ZLY_COMMAND_END) return false;
  kiv::zly::ZlyStatusRecord status{};
  return ZLYReadStatus_Log(port, &status) == 0 && status.status == kiv::zly::ZLY_STS_END &&
         status.function == kiv::zly::ZLY_NON_EXEC;
}

void LinkPorts::OnTimer(win::UINT id) {
  if (id == kTerminalWaitTimer) {
    KillTimer_Log(dialog_, id);
    waitExpired_ = true;
    return;
  }
  if (id < 1 || id > static_cast<win::UINT>(kMaxPorts)) return;
  KillTimer_Log(dialog_, id);
  if (State(static_cast<int>(id)) == PortState::Open) {
    Box(kMsgStillOpening, win::MB_ICONERROR);
    ExitModule();
  }
}

void LinkPorts::OnClose() {
  CloseAllComPorts(PortState::CloseAndEnd);
  Sleep_Log(3000);
  ExitModule();
}

void LinkPorts::OpenAllComPorts() {
  for (int port = 1; port <= settings_.portCount; ++port) {
    Sleep_Log(settings_.waitTime);
    OpenComPort(port);
  }
}

void LinkPorts::OpenComPort(int port) {
  SetState(port, PortState::Open);
  ZLYOpen_Log(port);
  if (IsCmdLineMode()) SetTimer_Log(dialog_, static_cast<win::UINT>(port), kOpenTimeoutMs, nullptr);
}

void LinkPorts::CloseComPort(int port, PortState after) {
  std::uint8_t mode = 0xFF;
  // With the PC's turn the terminal is told that the session ends.
  if (ZLYGetOperationMode_Log(port, &mode) == 0 && mode == 0) ZLYEndSession_Log(port);
  SetState(port, after);
  ZLYClose_Log(port);
}

void LinkPorts::CloseAllComPorts(PortState after) {
  for (int port = 1; port <= kMaxPorts; ++port) {
    if (State(port) != PortState::Idle) CloseComPort(port, after);
  }
}

void LinkPorts::ExitModule() {
  if (ended_) return;  // late notifications of the closing ports
  ended_ = true;
  ZLYDeInit_Log();
  DeleteFile_Log(kiv::path::Combine(programFolder_, kCommandScript).c_str());
  Sleep_Log(settings_.waitTime);
  EndDialog_Log(dialog_, failure_);
}

bool LinkPorts::IsComPortOpen() const {
  for (int port = 1; port <= kMaxPorts; ++port) {
    if (State(port) != PortState::Idle && State(port) != PortState::CloseAndEnd) return true;
  }
  return false;
}

bool LinkPorts::ExecZlyScript(const std::u16string& argument) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivLinkDlg::ExecZlyScript", u"%s", argument.c_str());
  bool ok = false;
  if (!argument.empty()) {
    const std::u16string source = programFolder_ + u"\\" + argument;
    const std::u16string working = kiv::path::Combine(programFolder_, kWorkingScript);
    if (const auto bytes = ReadBytes(source)) {
      // The folder goes in in the code page, as the rest of the script is written.
      if (WriteBytes(working, PrepareWorkingScript(*bytes, kiv::codepage::Utf16ToAnsi(programFolder_)))) {
        ok = true;
        for (int port = 1; port <= settings_.portCount && ok; ++port) {
          SetState(port, PortState::Script);
          ok = SetWorkingScript(port);
        }
      }
      if (!ok) DeleteFile_Log(working.c_str());
    }
  }
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%s", ok ? u"TRUE" : u"FALSE");
  return ok;
}

bool LinkPorts::SetWorkingScript(int port) {
  const std::int32_t result = ZLYSetScript_Log(port, kiv::codepage::Utf16ToAnsi(kWorkingScript));
  scriptSet_[static_cast<std::size_t>(port)] = result == kiv::zly::ZLY_RET_OK;
  // A port without a terminal yet (TCP) takes the script when its terminal comes.
  return result == kiv::zly::ZLY_RET_OK || result == kiv::zly::ZLY_RET_NG;
}

void LinkPorts::Box(std::int32_t message, win::UINT icon) {
  if (icon == win::MB_ICONERROR && failure_ == 0) failure_ = message;
  const std::u16string caption = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kMsgCaption);
  const std::u16string text = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(message);
  win::MessageBox(0, text.c_str(), caption.c_str(), win::MB_OK | icon | win::MB_TOPMOST | win::MB_SYSTEMMODAL);
}

bool LinkPorts::PumpUntil(const bool& done) {
  while (!done && !ended_) {
    win::MSG msg;
    if (!win::GetMessage(&msg, 0, 0, 0)) {
      win::PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
      return false;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  return done;
}

int LinkPorts::WaitForTerminal() {
  const auto find = [this] {
    for (int port = 1; port <= settings_.portCount; ++port) {
      if (connected_[static_cast<std::size_t>(port)] && State(port) == PortState::Open) return port;
    }
    return 0;
  };
  if (const int port = find()) return port;
  waitExpired_ = false;
  waitingForTerminal_ = true;
  SetTimer_Log(dialog_, kTerminalWaitTimer, kTerminalWaitMs, nullptr);
  int port = 0;
  bool found = false;
  while (!waitExpired_ && !ended_) {
    win::MSG msg;
    if (!win::GetMessage(&msg, 0, 0, 0)) {
      win::PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
    if ((port = find()) != 0) {
      found = true;
      break;
    }
  }
  waitingForTerminal_ = false;
  KillTimer_Log(dialog_, kTerminalWaitTimer);
  return found ? port : 0;
}

std::int32_t LinkPorts::RunOnTerminal(int port, const std::u16string& scriptName) {
  Request request;
  request.port = port;
  request_ = &request;
  if (ZLYSetScript_Log(port, kiv::codepage::Utf16ToAnsi(scriptName)) != 0) {
    request.done = true;
    request.result = kMsgCommandError;
  }
  if (!PumpUntil(request.done)) request.result = kMsgCommandError;
  request_ = nullptr;
  // The script's end ends the terminal's session: the next request waits for the terminal to
  // come again, not for this session's last notifications, which may still be on their way.
  connected_[static_cast<std::size_t>(port)] = false;
  return request.result;
}

std::int32_t LinkPorts::RunScript(const std::string& script) {
  const std::u16string scriptFile = kiv::path::Combine(programFolder_, kCommandScript);
  std::int32_t result = kMsgCommandError;
  if (WriteBytes(scriptFile, script)) {
    const int port = WaitForTerminal();
    result = port == 0 ? kMsgOpenError : RunOnTerminal(port, kCommandScript);
  }
  // A session still reading the script's end holds it: then it goes when the program ends.
  DeleteFile_Log(scriptFile.c_str());
  return result;
}

std::int32_t LinkPorts::OnSendApp(win::WPARAM number) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivLinkDlg::OnSendApp", u"%u", static_cast<unsigned>(number));
  std::u16string file;
  if (number == 0) file = kiv::path::Combine(programFolder_, u"KivLink_0000.txt");
  if (number == 2) file = kiv::path::Combine(programFolder_, u"KivLink_0002.txt");
  if (number == 1) file = kiv::path::Combine(programFolder_, u"..\\APPMAN\\KivLink_0001.txt");
  std::int32_t result = kMsgCommandError;
  const std::u16string staging = kiv::path::Combine(programFolder_, kStagingFolder);
  std::optional<CommandScript> commands;
  if (!file.empty() && request_ == nullptr) {
    if (const auto bytes = ReadBytes(file)) commands = TranslateCommandFile(*bytes, kiv::codepage::Utf16ToAnsi(staging));
  }
  bool ready = commands.has_value();
  if (ready) {
    RemoveFolder(staging);
    for (std::size_t i = 0; i < commands->staged.size() && ready; ++i) {
      const std::u16string copy = kiv::codepage::AnsiToUtf16(commands->staged[i].copy);
      std::u16string folder = copy;
      kiv::path::RemoveFileSpec(folder);
      win::MakeSureDirectoryPathExists(kiv::codepage::Utf16ToAnsi(folder + u"\\").c_str());
      ready = CopyFile_Log(kiv::codepage::AnsiToUtf16(commands->staged[i].from).c_str(), copy.c_str(), win::FALSE) != 0;
    }
  }
  if (ready) result = RunScript(commands->script);
  if (commands && !commands->staged.empty()) RemoveFolder(staging);
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", result);
  return result;
}

std::int32_t LinkPorts::OnHardCopy() {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, this, u"CKivLinkDlg::OnHardCopy", u"");
  std::int32_t result = kMsgCommandError;
  const std::u16string folder = kiv::path::Combine(programFolder_, kScreenFolder);
  if (request_ == nullptr) {
    RemoveFolder(folder);
    win::MakeSureDirectoryPathExists(kiv::codepage::Utf16ToAnsi(folder + u"\\").c_str());
    result = RunScript(ScreenCopyScript(kiv::codepage::Utf16ToAnsi(folder)));
    if (result == 0) {
      const auto bytes = ReadBytes(kiv::path::Combine(folder, kScreenFileName));
      const auto dib = bytes ? ClipboardDib(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))
                             : std::nullopt;
      if (!dib || !PutOnClipboard(dialog_, *dib)) result = kMsgCommandError;
    }
    RemoveFolder(folder);
  }
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%d", result);
  return result;
}

}  // namespace kiv::link
