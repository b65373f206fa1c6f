/*
 * Turns the command line into one posted request to the data server's window and returns the
 * server's answer as the exit code. A waiting window is created first, because its handle both
 * names the trigger file and tells the server whom to answer. Optional data goes into that file
 * before the message is posted, and the file is removed after the wait unless tracing is on.
 */
#include "kivdbcmd_app.h"

#include <array>

#include "calltrace/stacklog.h"
#include "calltrace/stacklog_wrappers.h"
#include "common/file_ops.h"
#include "common/paths.h"
#include "kivtrigger/close_with_code.h"
#include "platform/codepage/format.h"
#include "platform/files/files.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

namespace kiv::dbcmd {
namespace {

constexpr char16_t kTrace[] = u"KivDBCmdDlg";

// The do/while form makes the macro a single statement, safe in an unbraced if. Its arguments are
// evaluated only while the trace is on.
#define KIVDBCMD_TRACE_START(function, ...) \
  do {                                      \
    if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, function, __VA_ARGS__); \
  } while (0)
#define KIVDBCMD_TRACE_END(...)                                  \
  do {                                                           \
    if (g_bStacklog) log_end(kTrace, __LINE__, __VA_ARGS__);      \
  } while (0)

// The number a text starts with, as the system reads "001".
std::uint32_t Number(std::u16string_view text) { return static_cast<std::uint32_t>(kiv::text::ParseLong(text)); }

}  // namespace

CKivDBCmdApp::CKivDBCmdApp() { g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0; }

std::uint32_t CKivDBCmdApp::InitInstance(const std::vector<std::u16string>& arguments) {
  KIVDBCMD_TRACE_START(u"CKivDBCmdDlg::OnInitDialog", u"%d", static_cast<int>(arguments.size()));
  kiv::trigger::WaitingWindow window(kiv::trigger::kKivDBCmdTitle);
  const win::HWND server = win::FindWindow(nullptr, kiv::trigger::kKivDBTitle);
  std::uint32_t code = 0;
  // Tested before the server, so a missing argument gives 9001 even when no server runs.
  if (arguments.empty() || arguments.front().empty()) {
    code = kNoArgument;
  } else if (server == 0 || window.Handle() == 0) {
    code = kNoDataServer;
  } else {
    const std::u16string& name = arguments.front();
    const std::size_t cut = name.find(u'_');
    const std::u16string group = name.substr(0, cut);
    // For "001_002" cut is 3 and no second underscore is found; the huge count is clamped by
    // substr, giving "002". "001_002_x" finds 7, and 7 - 3 - 1 = 3 characters give "002" too.
    const std::u16string term = cut == std::u16string::npos ? std::u16string() : name.substr(cut + 1, name.find(u'_', cut + 1) - cut - 1);
    std::array<char16_t, win::MAX_PATH> folder{};
    kiv::cmn::GetModulePath(folder.data());
    // A leftover of an earlier window with the same handle goes first.
    const std::u16string trigger =
        std::u16string(folder.data()) + kiv::text::Format(u"\\KivDBUpdate_%08X.ini", static_cast<unsigned>(window.Handle()));
    // Deleting a read-only file fails, so the attribute is cleared first.
    kiv::cmn::SetReadOnlyFile(trigger.c_str(), 0);
    win::DeleteFile(trigger.c_str());
    const bool addPath = arguments.size() >= 2 && !arguments[1].empty();
    if (addPath) {
      win::WritePrivateProfileString(u"COMMON", u"ADDPATH", arguments[1].c_str(), trigger.c_str());
      win::WritePrivateProfileString(u"COMMON", u"GROUP", group.c_str(), trigger.c_str());
      win::WritePrivateProfileString(u"COMMON", u"TERM", term.c_str(), trigger.c_str());
    }
    const win::UINT update = win::RegisterWindowMessage(u"KIVDB_CMDUPDATE");
    const std::uint32_t terminal = Number(term) % 65536;
    // Group in the high 16 bits, terminal in the low: "001_002" gives 65536 + 2 = 65538. The
    // modulo above keeps a large terminal number from spilling into the group.
    const auto lParam = static_cast<win::LPARAM>(Number(group) * 65536u + terminal);
    // A failed post returns 9002 at once, since no answer could ever come.
    code = win::PostMessage(server, update, window.Handle(), lParam) ? window.Wait(server, kNoDataServer) : kNoDataServer;
    // The trigger file stays for inspection while the trace is on.
    if (addPath && !g_bStacklog) win::DeleteFile(trigger.c_str());
  }
  KIVDBCMD_TRACE_END(u"%u", code);
  return code;
}

}  // namespace kiv::dbcmd
