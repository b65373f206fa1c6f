// The display module's side on the window thread: which thread shows, the frames it paints, and
// the host input it hands to the windows. Loaded by the platform in window mode only.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cassert>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frames.h"
#include "host_windows.h"
#include "platform/display/display.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/ui/cursor.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/windows.h"

namespace kiv::display {
namespace {

using ReadEntry = bool (*)(const char* kind, const char* symbology, const char* text, char* error, std::size_t errorSize);

struct Display {
  kiv::Mutex choosing;  // which thread shows is settled once, by the first to show a window
  std::atomic<win::DWORD> thread{0};
  bool disabled KIV_GUARDED_BY(choosing) = false;
  Settings settings;
  bool wholeScreen = false;  // a terminal: the machine's screen in one window
  std::atomic<win::HWND> wakeWindow{0};
  std::unique_ptr<HostWindows> host;
  std::vector<Frame> shown;
  // The host's input not yet handed to the programs; only the display thread touches it.
  std::deque<Input> pendingInput;
  bool closing = false;
  std::size_t codesTaken = 0;
  ReadEntry read = nullptr;
  bool readersLoaded = false;
};

// Never destroyed: the host thread may still run while the process exits.
Display& TheDisplay() {
  static Display* display = new Display;
  return *display;
}

thread_local bool t_inside = false;

// The display thread once the display has given up: no thread has this id.
constexpr win::DWORD kNoThread = ~win::DWORD{0};

// Other programs' windows on a terminal's screen change without this program noticing: the
// screen is painted again at least this often.
constexpr int kRepaintMs = 500;

win::HWND FirstShownWindow(win::DWORD thread) {
  for (win::HWND hwnd : windows::OwnTopLevel())
    if (win::GetWindowThreadProcessId(hwnd, nullptr) == thread && win::IsWindowVisible(hwnd)) return hwnd;
  return 0;
}

// One process shows a terminal's screen: the first to take the machine's display lock, held
// until it ends.
bool TakeMachineScreen() {
  const std::filesystem::path run = machine::RunDir();
  if (run.empty()) return true;
  const int fd = ::open((run / "display.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // kept open: the lock lives with the process
  ::close(fd);
  return false;
}

// The next line of the codes file; empty when it has none left.
std::string NextCode(Display& d) {
  std::ifstream in(d.settings.codes);
  std::string line;
  for (std::size_t i = 0; i <= d.codesTaken; ++i) {
    if (!std::getline(in, line)) return {};
  }
  ++d.codesTaken;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// What was typed for a reader key goes to the terminal's reader stand-ins (the readers' module
// beside this one; the platform knows no hardware): kind "code", "card" or "picture".
void Read(Display& d, const char* kind, const std::string& text) {
  if (text.empty()) {
    std::fprintf(stderr, "kiv display: no %s to read\n", kind);
    return;
  }
  if (!d.readersLoaded) {
    d.readersLoaded = true;
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void*>(&TheDisplay), &self) != 0 && self.dli_fname != nullptr) {
      std::error_code ec;
      const auto folder = std::filesystem::canonical(self.dli_fname, ec).parent_path();
      if (void* module = ::dlopen((folder / "libkivdeskreaders.so").c_str(), RTLD_NOW | RTLD_LOCAL))
        d.read = reinterpret_cast<ReadEntry>(::dlsym(module, "KivDeskRead"));
      else
        std::fprintf(stderr, "kiv display: no reader module (%s)\n", ::dlerror());
    }
  }
  char error[256] = {};
  if (d.read != nullptr && !d.read(kind, d.settings.symbology.c_str(), text.c_str(), error, sizeof error))
    std::fprintf(stderr, "kiv display: %s %s cannot be read: %s\n", kind, text.c_str(), error);
}

// WM_CLOSE to every window the display shows: the machine's on a terminal, the program's on a PC.
void CloseAll(const Display& d) {
  if (d.wholeScreen) {
    win::EnumWindows([](win::HWND hwnd, win::LPARAM) -> win::BOOL {
      win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
      return win::TRUE;
    }, 0);
    return;
  }
  for (win::HWND hwnd : windows::OwnTopLevel()) win::PostMessage(hwnd, win::WM_CLOSE, 0, 0);
}

// Hands the host's input to the programs in its order. A key goes to the window that has the
// focus once the keys before it were handled (a key can move the focus), so after an input that
// posted messages the rest waits for the thread's next idle moment, as keys typed ahead do.
bool HandleInput(Display& d) {
  assert(d.thread.load() == win::GetCurrentThreadId());
  for (Input& input : d.host->TakeInput()) d.pendingInput.push_back(std::move(input));
  bool posted = false;
  while (!d.pendingInput.empty() && !posted) {
    Input input = std::move(d.pendingInput.front());
    d.pendingInput.pop_front();
    switch (input.kind) {
      case Input::Kind::Key:
        posted = keys::PressKey(input.code) || posted;
        break;
      case Input::Kind::Function: {
        // As the terminal's key programs do: the key message to the window in front.
        static const win::UINT message = win::RegisterWindowMessage(u"NELVO_KIV_FN");
        win::HWND front = win::GetForegroundWindow();
        if (front == 0) front = keys::ActiveWindow();
        if (front != 0) posted = win::PostMessage(front, message, input.code, 0) != 0 || posted;
        break;
      }
      case Input::Kind::Trigger: Read(d, "code", NextCode(d)); break;
      case Input::Kind::Code: Read(d, "code", input.text); break;
      case Input::Kind::Card: Read(d, "card", input.text); break;
      case Input::Kind::Picture: Read(d, "picture", input.text); break;
      case Input::Kind::Close:
        CloseAll(d);
        d.closing = true;
        posted = true;
        break;
    }
  }
  return posted;
}

// Whether this thread should show the terminal's screen. Keys reach the programs through the
// thread that shows it, so that is the thread whose window the machine has in front, or, with
// none in front, the first to show a window that takes input (a status bar never does).
bool ShowsTerminalScreen(win::DWORD self) {
  if (const win::HWND front = win::GetForegroundWindow(); front != 0)
    return win::GetWindowThreadProcessId(front, nullptr) == self;
  for (win::HWND hwnd : windows::OwnTopLevel()) {
    if (win::GetWindowThreadProcessId(hwnd, nullptr) != self || !win::IsWindowVisible(hwnd)) continue;
    if ((static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_EXSTYLE)) & win::WS_EX_NOACTIVATE) == 0) return true;
  }
  return false;
}

// Settles on the first call from a thread that shows a window whether it is the display's.
bool IsDisplayThread(Display& d, win::DWORD self) {
  if (const win::DWORD owner = d.thread.load(std::memory_order_acquire); owner != 0) return owner == self;
  kiv::MutexLock guard(d.choosing);
  if (d.disabled) return false;
  if (d.thread.load() != 0) return d.thread.load() == self;
  if (FirstShownWindow(self) == 0) return false;
  d.settings = ReadSettings();
  d.wholeScreen = machine::Current().kind == machine::Kind::Terminal;
  if (d.wholeScreen && !ShowsTerminalScreen(self)) return false;
  if (d.wholeScreen && !TakeMachineScreen()) {
    d.disabled = true;  // another program of the machine shows its screen
    return false;
  }
  d.wakeWindow.store(FirstShownWindow(self));
  d.host = std::make_unique<HostWindows>(
      [&d] {
        if (const win::HWND hwnd = d.wakeWindow.load()) win::PostMessage(hwnd, win::WM_NULL, 0, 0);
      },
      d.settings.codes.empty(), d.wholeScreen ? kRepaintMs : 0);
  d.thread.store(self, std::memory_order_release);
  return true;
}

}  // namespace
}  // namespace kiv::display

extern "C" __attribute__((visibility("default"))) bool KivDisplayIdle() {
  using namespace kiv::display;
  Display& d = TheDisplay();
  const win::DWORD self = win::GetCurrentThreadId();
  if (t_inside || !IsDisplayThread(d, self)) return false;
  t_inside = true;
  // The programs had their WM_CLOSE and handled everything it brought: the machine's programs
  // end with the host window.
  if (d.closing) kiv::process::ExitProcess(0);
  if (const std::string failure = d.host->Failure(); !failure.empty()) {
    // No desktop to show on (no X display, say): the program goes on headless, as it would
    // without window mode.
    std::fprintf(stderr, "kiv display: no host window (%s): the screen stays headless\n", failure.c_str());
    d.host.reset();
    d.thread.store(kNoThread, std::memory_order_release);
    t_inside = false;
    return false;
  }
  d.wakeWindow.store(FirstShownWindow(self));
  const bool posted = HandleInput(d);
  std::vector<Frame> frames = d.wholeScreen ? PaintTerminalScreen(d.settings) : PaintProgramWindows();
  const bool wait = win::GetCursor() == win::IDC_WAIT;
  for (Frame& frame : frames) frame.waitCursor = wait;
  if (frames != d.shown) {
    d.shown = frames;
    d.host->Show(std::move(frames));
  }
  t_inside = false;
  return posted;
}
