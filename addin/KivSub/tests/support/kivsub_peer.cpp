// Plays the programs KivSub starts, chosen by the name it is copied under: KivLink (answers
// KIVLINK_SENDAPP and KIVLINK_HCOPY), KivPrev, KivNavi and KivSort. Every start and request
// is appended to $KIV_ROOT/peer.log; KivLink's replies and KivSort's exit code come from
// $KIV_ROOT/peer-reply ("vanish" makes KivLink end without replying).
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"
#include "platform/named/mutexes.h"
#include "platform/base/handles.h"

namespace {

std::filesystem::path MachineFile(const char* name) { return kiv::machine::Current().root / name; }

void Log(const std::string& line) {
  std::ofstream(MachineFile("peer.log"), std::ios::app | std::ios::binary) << line << "\n";
}

std::string Reply() {
  std::ifstream in(MachineFile("peer-reply"), std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.empty() ? "0" : text;
}

std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

win::LRESULT LinkProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  static const win::UINT sendApp = win::RegisterWindowMessage(u"KIVLINK_SENDAPP");
  static const win::UINT hardCopy = win::RegisterWindowMessage(u"KIVLINK_HCOPY");
  if (message == sendApp || message == hardCopy) {
    const std::string reply = Reply();
    if (reply == "vanish") kiv::process::ExitProcess(9);
    if (message == sendApp) {
      const auto folder = kiv::process::ProgramFolder();
      const auto file = wParam == 1 ? folder.parent_path() / "APPMAN" / "KivLink_0001.txt"
                                    : folder / ("KivLink_000" + std::to_string(wParam) + ".txt");
      Log("SENDAPP " + std::to_string(wParam) + "\n" + FileText(file));
    } else {
      Log("HCOPY");
      if (win::OpenClipboard(0)) {
        win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE, 6);
        std::memcpy(win::GlobalLock(block), "screen", 6);
        win::SetClipboardData(win::CF_DIB, block);
        win::CloseClipboard();
      }
    }
    return static_cast<win::LRESULT>(std::stol(reply));
  }
  if (message == win::WM_DESTROY) win::PostQuitMessage(0);
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

win::LRESULT QuitOnDestroy(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::WM_DESTROY) win::PostQuitMessage(0);
  return win::DefWindowProc(hwnd, message, wParam, lParam);
}

int RunWindow(const char16_t* className, const char16_t* title, kiv::windows::WindowProc proc) {
  kiv::windows::WindowOptions options;
  options.className = className;
  options.title = title;
  options.proc = std::move(proc);
  const win::HWND window = kiv::windows::Create(options);
  if (window == 0) return 1;
  // A stand-in never outlives the test machine it was started on.
  win::SetTimer(window, 1, 200, [](win::HWND, win::UINT, win::UINT, win::DWORD) {
    if (!std::filesystem::exists(MachineFile("machine.ini"))) kiv::process::ExitProcess(0);
  });
  win::MSG msg;
  while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
  return 0;
}

}  // namespace

int main() {
  const std::string name = kiv::text::Utf16ToUtf8(kiv::text::ToLower(kiv::text::Utf8ToUtf16(
      kiv::process::ExecutablePath().stem().string())));
  Log("start " + name + " " + kiv::text::Utf16ToUtf8(win::GetCommandLine()));
  if (name == "kivlink") return RunWindow(u"#32770", u"NELVO_KIVLINK", LinkProc);
  if (name == "kivnavi") return RunWindow(u"#32770", u"NELVO_KIVNAVI", QuitOnDestroy);
  if (name == "kivprev") {
    win::HANDLE mutex = win::CreateMutex(nullptr, win::TRUE, u"NELVO_KIVPREV_MUTEX");
    const int code = RunWindow(u"NELVO_CLASS_KIVPREV", u"KivPrev", QuitOnDestroy);
    win::CloseHandle(mutex);
    return code;
  }
  kiv::process::ExitProcess(static_cast<std::uint32_t>(std::stoul(Reply())));
}
