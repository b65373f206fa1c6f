// Requests to the link program: a link command file in a known folder, then a registered
// message to the program's window, whose reply is the result.
#include <unistd.h>

#include <array>
#include <string>

#include "calltrace/stacklog_wrappers.h"
#include "command_file.h"
#include "common/exec.h"
#include "kivsub/kivsub.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/machine/host_address.h"
#include "platform/text/text.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/messages.h"
#include "platform/windows/msgbox.h"
#include "platform/windows/registered_messages.h"
#include "state.h"
#include "trace.h"

using namespace kiv::kivsub;

namespace {

constexpr std::int32_t kCopyFailed = kCommandFileCopy;
constexpr std::int32_t kCannotCreate = kMasterCommandCreate;
constexpr std::int32_t kCannotWrite = kMasterCommandWrite;

constexpr char16_t kLinkTitle[] = u"NELVO_KIVLINK";
constexpr char16_t kWlanCaption[] = u"端末無線LAN設定";

win::UINT SendAppMessage() { return win::RegisterWindowMessage(u"KIVLINK_SENDAPP"); }
win::UINT HardCopyMessage() { return win::RegisterWindowMessage(u"KIVLINK_HCOPY"); }

// Starts {system}\VUVUDUZ\KivLink.exe and gives its window once it waits for input.
win::HWND ExecLink() {
  KIVSUB_TRACE_START(kSourceExecLink, u"KivSub_ExecLink", u"");
  win::HWND window = 0;
  auto program = JoinPath(State().system, {u"VUVUDUZ", u"KivLink.exe"});
  if (program && kiv::cmn::Kiv_ExecWaitInput(program->c_str(), nullptr)) window = FindWindow_Log(nullptr, kLinkTitle);
  KIVSUB_TRACE_END(kSourceExecLink, u"0x%08X", window);
  return window;
}

win::HWND FindLink() {
  win::HWND window = FindWindow_Log(nullptr, kLinkTitle);
  return window != 0 ? window : ExecLink();
}

// Sends the request and waits for the reply for as long as the link program's window lives;
// a window that goes before replying gives 2002.
std::int32_t Request(win::UINT message, win::WPARAM wParam) {
  win::HWND window = FindLink();
  if (window == 0) return kNoLinkProgram;
  win::DWORD reply = 0;
  if (!win::SendMessageTimeout(window, message, wParam, 0, win::SMTO_NORMAL, win::INFINITE, &reply))
    return kNoLinkProgram;
  return static_cast<std::int32_t>(reply);
}

bool FileExists(const std::u16string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The terminal folder joined with a name as the terminal writes paths.
std::u16string TerminalJoin(std::u16string_view folder, std::u16string_view name) {
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  return path + std::u16string(name);
}

std::u16string ReadWlanValue(const char16_t* key, const std::u16string& file) {
  std::u16string value(260, u'\0');
  value.resize(win::GetPrivateProfileString(u"WLAN", key, u"", value.data(), 260, file.c_str()));
  return value;
}

std::optional<std::string> WlanSettingsBytes(const std::u16string& settingsFile) {
  const std::u16string text =
      u"[TITLE]\r\nDATE=2008/11/27\r\nTIME=17:01:58\r\nVERSION=2.20\r\nCOMMENT=\r\n\r\n"
      u"[WLAN]\r\nWLANPOWER=1\r\nPOWERSAVE=1\r\nWLANCFG=1\r\nBandConfig=1\r\nRoamingRSSILevel=-78\r\n"
      u"RoamingAvailableTime=15\r\nRoamingRSSISpan=1\r\nMAX_SCAN_TIME=105\r\nSCAN_CHANNELS=123456789ABCD\r\n"
      u"WLAN_CFGTOOL=WLANCONFIG\r\nINTERFACE=1\r\n\r\n"
      u"[STATIC]\r\nSSID=" + ReadWlanValue(u"SSID", settingsFile) +
      u"\r\nADHOC=0\r\nSECURITY=NONE\r\nAUTH=NONE\r\nWEP=0\r\n\r\n"
      u"[TCPIP]\r\nDHCP=" + ReadWlanValue(u"DHCP", settingsFile) +
      u"\r\nIPADDRESS=" + ReadWlanValue(u"IPADDRESS", settingsFile) +
      u"\r\nSUBNETMASK=" + ReadWlanValue(u"SUBNETMASK", settingsFile) +
      u"\r\nDEFAULTGATEWAY=\r\nDNS1=\r\nDNS2=\r\nWINS1=\r\nWINS2=\r\n";
  bool lossy = false;
  std::string bytes = kiv::codepage::Utf16ToAnsi(text, &lossy);
  if (lossy) return std::nullopt;
  return bytes;
}

std::int32_t SendApp(const char16_t* folder) {
  if (!State().Ready()) return kNoLibPath;
  auto source = JoinPath(Arg(folder), {u"KivLink_0000.txt"});
  auto target = JoinPath(State().system, {u"VUVUDUZ", u"KivLink_0000.txt"});
  if (!source || !target || !FileExists(*source)) return kMissingFile;
  if (!CopyFile_Log(source->c_str(), target->c_str(), win::FALSE)) return kCopyFailed;
  return Request(SendAppMessage(), 0);
}

std::int32_t SendMT(const char16_t* masterFile) {
  if (!State().Ready()) return kNoLibPath;
  const std::u16string master(Arg(masterFile));
  if (master.empty() || master.size() >= win::MAX_PATH || !FileExists(master)) return kNoMasterFile;
  const std::u16string terminalFolder = TerminalJoin(TerminalInstallFolder(), u"MT");
  auto bytes = CommandFileBytes({{u"FUNC", u"BACKLIGHT"}, {u"MKDIR", terminalFolder},
                                 {u"PC2CEEX", master, terminalFolder}});
  if (!bytes) return kCannotWrite;
  auto commandFile = JoinPath(State().system, {u"VUVUDUZ", u"KivLink_0002.txt"});
  if (!commandFile) return kCannotCreate;
  if (std::int32_t written = WriteWholeFile(*commandFile, *bytes, kCannotCreate, kCannotWrite)) return written;
  return Request(SendAppMessage(), 2);
}

std::int32_t SendWlanCfg(const char16_t* settingsFile) {
  if (!State().Ready()) return kNoLibPath;
  if (win::MessageBox(0, u"端末に無線LAN設定を行いますか？", kWlanCaption, win::MB_OKCANCEL | win::MB_ICONQUESTION) !=
      win::IDOK)
    return 0;
  State().wlanSettingsFile = std::u16string(Arg(settingsFile)).substr(0, win::MAX_PATH - 1);
  // One path is both written and named in the command file.
  auto wlanFile = JoinPath(State().root, {u"wlancfg.ini"});
  auto commandFile = JoinPath(State().system, {u"APPMAN", u"KivLink_0001.txt"});
  const std::u16string terminalFolder = u"\\FlashDisk\\System Settings";
  auto settings = WlanSettingsBytes(State().wlanSettingsFile);
  auto commands = wlanFile ? CommandFileBytes({{u"MKDIR", terminalFolder},
                                               {u"PC2CE", *wlanFile, TerminalJoin(terminalFolder, u"wlancfg.ini")},
                                               {u"FUNC", u"SysSoftReset"}})
                           : std::nullopt;
  if (!settings || !commands || !commandFile) return kCannotWrite;
  if (WriteWholeFile(*wlanFile, *settings, kCannotCreate, kCannotWrite) != 0 ||
      WriteWholeFile(*commandFile, *commands, kCannotCreate, kCannotWrite) != 0)
    return kCannotWrite;
  if (win::HWND window = ExecLink()) PostMessage_Log(window, SendAppMessage(), 1, 0);
  win::MessageBox(0, u"端末を再起動しています。しばらくお待ちください。", kWlanCaption, win::MB_OK);
  return 0;
}

}  // namespace

extern "C" {

int32_t KivSub_HT2Clipboard(void) {
  KIVSUB_TRACE_START(kSourceGetImage, u"KivSub_HT2Clipboard", u"");
  std::int32_t result = kNoLibPath;
  if (State().Ready()) {
    if (win::OpenClipboard(0)) {
      win::EmptyClipboard();
      win::CloseClipboard();
    }
    result = Request(HardCopyMessage(), 0);
  }
  KIVSUB_TRACE_END(kSourceGetImage, u"%d", result);
  return result;
}

int32_t KivSub_SendApp(const char16_t* folder) {
  KIVSUB_TRACE_START(kSourceSendApp, u"KivSub_SendApp", u"%s", Arg(folder).data());
  const std::int32_t result = SendApp(folder);
  KIVSUB_TRACE_END(kSourceSendApp, u"%d", result);
  return result;
}

int32_t KivSub_SendMT(const char16_t* masterFile) {
  KIVSUB_TRACE_START(kSourceSendMT, u"KivSub_SendMT", u"%s", Arg(masterFile).data());
  const std::int32_t result = SendMT(masterFile);
  KIVSUB_TRACE_END(kSourceSendMT, u"%d", result);
  return result;
}

int32_t KivSub_SendWlanCfg(const char16_t* settingsFile) { return SendWlanCfg(settingsFile); }

int32_t KivSub_GetIPAddress(char16_t* buffer) {
  if (buffer == nullptr) return -1;
  std::array<char, 257> host{};
  if (::gethostname(host.data(), host.size() - 1) != 0) {
    win::MessageBox(0, u"gethostname Error", nullptr, win::MB_OK);
    return -1;
  }
  // The terminal must reach this address: a loopback address never serves.
  const std::u16string address = kiv::machine::HostIPv4Address();
  if (address.empty()) {
    win::MessageBox(0, u"gethostbyname Error", nullptr, win::MB_OK);
    return -1;
  }
  address.copy(buffer, address.size());
  buffer[address.size()] = 0;
  return 0;
}

}  // extern "C"
