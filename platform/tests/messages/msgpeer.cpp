// A small program for the message layer's multi-process tests. The first argument is the role;
// its exit code tells the test what happened (see each role).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <chrono>
#include <thread>

#include "platform/named/events.h"
#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/named/mappings.h"
#include "platform/windows/messages.h"
#include "platform/named/mutexes.h"
#include "platform/process/process.h"
#include "platform/windows/registered_messages.h"
#include "platform/text/text.h"
#include "platform/clock/wait.h"
#include "platform/windows/windows.h"
#include "platform/machine/hostpath.h"
#include "platform/paint/paint.h"

namespace {

using namespace win;

constexpr int kAlreadyRunning = 3;
constexpr UINT kLogTerminal = WM_USER + 1;
constexpr UINT kPing = WM_USER + 2;
constexpr UINT kPingBack = WM_USER + 3;

std::u16string u16(const char* s) { return kiv::text::Utf8ToUtf16(s); }

void appendLine(const std::string& line) {
  const char* path = std::getenv("PEER_LOG");
  if (!path) return;
  std::ofstream(path, std::ios::app) << line << "\n";
}

int runLoop() {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// single <title>: a single-instance program (exit 3 when another runs). Answers the registered
// "KIV_TEST_QUERY" with wParam * 10 + 7, logs kLogTerminal's lParam as group and terminal and
// WM_COPYDATA's text, and ends on WM_CLOSE with lParam as its exit code.
int single(const char* title) {
  CreateMutex(nullptr, FALSE, u"KivTestSingle");
  if (GetLastError() == ERROR_ALREADY_EXISTS) return kAlreadyRunning;
  static UINT query = RegisterWindowMessage(u"KIV_TEST_QUERY");
  kiv::windows::WindowOptions options;
  options.className = u"KivPeer";
  options.title = u16(title);
  options.proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == query) return static_cast<LRESULT>(wParam * 10 + 7);
    switch (message) {
      case kLogTerminal:
        appendLine("group=" + std::to_string(lParam >> 16) + " terminal=" + std::to_string(lParam & 0xFFFF));
        return 0;
      case WM_COPYDATA: {
        auto* cds = kiv::messages::ParamAs<const COPYDATASTRUCT>(lParam);
        if (!cds) return 0;
        std::u16string text(static_cast<const char16_t*>(cds->lpData), cds->cbData / 2);
        if (!text.empty() && text.back() == u'\0') text.pop_back();
        appendLine("copydata=" + std::to_string(cds->dwData) + " from=" + std::to_string(wParam) +
                   " text=" + kiv::text::Utf16ToUtf8(text));
        return 55;
      }
      case WM_CLOSE:
        DestroyWindow(hwnd);
        PostQuitMessage(lParam);
        return 0;
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
  if (!kiv::windows::Create(options)) return 2;
  return runLoop();
}

// mutual <own title> <peer title> <go event>: waits for the peer's window and the event, then
// sends kPing to the peer, whose handler sends kPingBack to us before it answers. Exit 0 when
// the answer is right.
int mutual(const char* ownTitle, const char* peerTitle, const char* goEvent) {
  static HWND peer = 0;
  kiv::windows::WindowOptions options;
  options.className = u"KivMutual";
  options.title = u16(ownTitle);
  options.proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == kPing) return SendMessage(peer, kPingBack, wParam, 0) + 1;
    if (message == kPingBack) return static_cast<LRESULT>(wParam * 2);
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  if (!kiv::windows::Create(options)) return 2;
  for (int i = 0; i < 10000 && !(peer = FindWindow(u"KivMutual", u16(peerTitle).c_str())); ++i) usleep(1000);
  if (!peer) return 4;
  HANDLE go = CreateEvent(nullptr, TRUE, FALSE, u16(goEvent).c_str());
  if (WaitForSingleObject(go, 10000) != WAIT_OBJECT_0) return 5;
  const WPARAM mine = static_cast<WPARAM>(getpid());
  // The peer answers our ping only after we have answered its ping-back, which arrives while
  // we wait here: this must not deadlock.
  LRESULT answer = SendMessage(peer, kPing, mine, 0);
  return answer == static_cast<LRESULT>(mine * 2 + 1) ? 0 : 1;
}

// framed <title> <hole 0|1>: a framed window at (10, 20)-(110, 100) whose client area is red;
// with hole 1 its shape leaves the client area out. Logs each WM_MOVE ("move x,y") and ends on
// WM_CLOSE.
int framed(const char* title, const char* hole) {
  kiv::windows::WindowOptions options;
  options.className = u"KivFramed";
  options.title = u16(title);
  options.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  options.bounds = RECT{10, 20, 110, 100};
  options.proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    switch (message) {
      case WM_MOVE:
        appendLine("move " + std::to_string(static_cast<std::int16_t>(LOWORD(lParam))) + "," +
                   std::to_string(static_cast<std::int16_t>(HIWORD(lParam))));
        return 0;
      case WM_PAINT: {
        PAINTSTRUCT paint;
        kiv::canvas::Canvas* canvas = kiv::paint::CanvasOf(BeginPaint(hwnd, &paint));
        const HBRUSH red = CreateSolidBrush(RGB(200, 0, 0));
        if (canvas != nullptr) canvas->FillRect(paint.rcPaint, red);
        DeleteObject(red);
        EndPaint(hwnd, &paint);
        return 0;
      }
      case WM_CLOSE:
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
  };
  const HWND hwnd = kiv::windows::Create(options);
  if (!hwnd) return 2;
  if (std::string(hole) == "1") {
    RECT window;
    RECT client;
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    POINT origin{};
    ClientToScreen(hwnd, &origin);
    kiv::canvas::Region shape;
    const int left = origin.x - window.left;
    const int top = origin.y - window.top;
    shape.UnionRect({0, 0, window.right - window.left, top});
    shape.UnionRect({0, top, left, top + client.bottom});
    shape.UnionRect({left + client.right, top, window.right - window.left, top + client.bottom});
    shape.UnionRect({0, top + client.bottom, window.right - window.left, window.bottom - window.top});
    SetWindowRgn(hwnd, &shape, TRUE);
  }
  return runLoop();
}

// device-path <Windows path>: logs the host path the path maps to.
int devicePath(const char* path) {
  const auto host = kiv::machine::ToHostPath(u16(path));
  appendLine(host ? host->string() : std::string("none"));
  return 0;
}

// register <names...>: logs "name=number" lines.
int registerNames(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    appendLine(std::string(argv[i]) + "=" + std::to_string(RegisterWindowMessage(u16(argv[i]).c_str())));
  return 0;
}

// hold-mutex <name>: owns the named mutex, then sleeps until killed.
int holdMutex(const char* name) {
  HANDLE m = CreateMutex(nullptr, TRUE, u16(name).c_str());
  if (!m) return 2;
  appendLine("held");
  for (;;) pause();
}

// wait-event <name> <ms>: exit 0 when the named event was signalled within ms, 1 otherwise.
int waitEvent(const char* name, const char* ms) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, u16(name).c_str());
  appendLine("waiting");
  return WaitForSingleObject(e, static_cast<DWORD>(std::atoi(ms))) == WAIT_OBJECT_0 ? 0 : 1;
}

// mapping <name>: adds 1 to the first 32-bit number of the named mapping; exit 0 when it
// existed.
int bumpMapping(const char* name) {
  HANDLE m = OpenFileMapping(FILE_MAP_ALL_ACCESS, FALSE, u16(name).c_str());
  if (!m) return 1;
  auto* p = static_cast<std::uint32_t*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (!p) return 2;
  ++*p;
  UnmapViewOfFile(p);
  CloseHandle(m);
  return 0;
}

// idle-after <ms>: sleeps, then runs a message loop until WM_CLOSE.
int idleAfter(const char* ms) {
  usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000);
  kiv::windows::WindowOptions options;
  options.className = u"KivIdle";
  options.proc = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, message, wParam, lParam);
  };
  if (!kiv::windows::Create(options)) return 2;
  return runLoop();
}

// two-threads: window "Busy" on the main thread, whose WM_USER keeps it away from its queue for
// a minute, and window "Free" on a second thread, which answers WM_USER + 1 with 7.
int twoThreads() {
  std::thread([] {
    kiv::windows::WindowOptions options;
    options.title = u"Free";
    options.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      return m == WM_USER + 1 ? 7 : DefWindowProc(h, m, w, l);
    };
    kiv::windows::Create(options);
    runLoop();
  }).detach();
  kiv::windows::WindowOptions options;
  options.title = u"Busy";
  options.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) ::sleep(60);
    return DefWindowProc(h, m, w, l);
  };
  if (!kiv::windows::Create(options)) return 2;
  return runLoop();
}

// counter: window "Counter", which takes posts of WM_USER + 10 numbered from 0 and is busy for a
// moment after every eighth (so the listener reads the connection meanwhile, and the window's
// thread again while it waits); a send of WM_USER + 11 answers how many came in their order, or
// -1 once one came out of it. Ends on WM_CLOSE.
int counter() {
  kiv::windows::WindowOptions options;
  options.title = u"Counter";
  options.proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    static LRESULT inOrder = 0;
    if (m == WM_USER + 10) {
      inOrder = inOrder >= 0 && w == static_cast<WPARAM>(inOrder) ? inOrder + 1 : -1;
      if (w % 8 == 7) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      return 0;
    }
    if (m == WM_USER + 11) return inOrder;
    if (m == WM_CLOSE) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
  };
  if (!kiv::windows::Create(options)) return 2;
  return runLoop();
}

int run(int argc, char** argv) {
  if (argc < 2) return 100;
  std::string role = argv[1];
  if (role == "single" && argc == 3) return single(argv[2]);
  if (role == "mutual" && argc == 5) return mutual(argv[2], argv[3], argv[4]);
  if (role == "register") return registerNames(argc - 2, argv + 2);
  if (role == "hold-mutex" && argc == 3) return holdMutex(argv[2]);
  if (role == "wait-event" && argc == 4) return waitEvent(argv[2], argv[3]);
  if (role == "mapping" && argc == 3) return bumpMapping(argv[2]);
  if (role == "idle-after" && argc == 3) return idleAfter(argv[2]);
  if (role == "two-threads") return twoThreads();
  if (role == "counter") return counter();
  if (role == "framed" && argc == 4) return framed(argv[2], argv[3]);
  if (role == "device-path" && argc == 3) return devicePath(argv[2]);
  if (role == "exit") return 0;
  return 100;
}
}  // namespace

int main(int argc, char** argv) { kiv::process::ExitProcess(static_cast<std::uint32_t>(run(argc, argv))); }
