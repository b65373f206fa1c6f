/*
 * Turns a command line into one posted message and the reply into an exit code. InitInstance
 * checks the arguments, opens a waiting window, finds the link program's window by its title and
 * posts it the terminal's numbers together with the waiting window's handle, then waits. The
 * branches meet at one closing trace line and one return.
 */
#include "kivflink_app.h"

#include <array>

#include "calltrace/stacklog.h"
#include "common/paths.h"
#include "kivtrigger/close_with_code.h"
#include "platform/clock/clock.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

namespace kiv::flink {
namespace {

constexpr char16_t kTrace[] = u"KivFLinkDlg";

// [INFO] GROUP or TERM of the terminal's settings, as a number (default "001").
std::uint32_t TerminalNumber(const std::u16string& settings, const char16_t* key) {
  std::array<char16_t, 256> value{};
  win::GetPrivateProfileString(u"INFO", key, u"001", value.data(), static_cast<win::DWORD>(value.size()),
                               settings.c_str());
  return static_cast<std::uint32_t>(kiv::text::ParseLong(value.data()));
}

}  // namespace

// The trace switch is set here, before InitInstance tests it for its first line.
CKivFLinkApp::CKivFLinkApp() { g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0; }

std::uint32_t CKivFLinkApp::InitInstance(const std::vector<std::u16string>& arguments) {
  if (g_bStacklog) log_class_start(kTrace, __LINE__, nullptr, u"CKivFLinkApp::InitInstance", u"%d", static_cast<int>(arguments.size()));
  std::uint32_t code = 0;
  // The list comes without the program's name, so "/T" is looked for at index 1. The size has to
  // be tested before that element is read.
  if (arguments.size() < 2) {
    code = kTooFewArguments;
  } else if (arguments[1] != u"/T") {
    win::Sleep(1500);
    code = kNotUpload;
  } else {
    // The window must exist before the message is posted, since its handle travels in wParam as
    // the place to answer.
    kiv::trigger::WaitingWindow window(kiv::trigger::kKivFLinkTitle);
    const win::HWND link = win::FindWindow(nullptr, kiv::trigger::kKivLinkTitle);
    if (link == 0 || window.Handle() == 0) {
      code = kNoLinkProgram;
    } else {
      std::array<char16_t, win::MAX_PATH> settings{};
      kiv::cmn::GetModulePath(settings.data());
      kiv::cmn::AddPath(settings.data(), u"..\\SYSINI\\_System.ini");
      const std::uint32_t group = TerminalNumber(settings.data(), u"GROUP");
      // The remainder keeps the terminal in the lower 16 bits, so it cannot spill into the group:
      // group 2 and terminal 3 make 2 * 65536 + 3 = 131075.
      const std::uint32_t terminal = TerminalNumber(settings.data(), u"TERM") % 65536;
      const win::UINT upload = win::RegisterWindowMessage(u"KIVLINK_PC");
      // A message that could not be posted gives the same code as a missing link program, without
      // waiting.
      code = win::PostMessage(link, upload, window.Handle(), static_cast<win::LPARAM>(group * 65536u + terminal))
                 ? window.Wait(link, kNoLinkProgram)
                 : kNoLinkProgram;
      if (g_bStacklog) log_printf(kTrace, __LINE__, u"CKivFLinkDlg::PreTranslateMessage( WM_CLOSE, 0, %u)", code);
    }
  }
  if (g_bStacklog) log_end(kTrace, __LINE__, u"%u", code);
  return code;
}

}  // namespace kiv::flink
