/*
 * Runs a script against a live screen from the idle moments of its message loop. Run notes the
 * windows already open, sets the screen kind, installs the idle hook and calls showScreen; from
 * inside that call OnIdle takes one step at a time and hands it to RunStep. State carries the
 * progress from one idle call to the next: the next step, a pending wait or await, and the exit
 * code. A timer ends a wait, Fail stops the run with a quit message, and a second thread watches
 * host time, reading the last dump and line number under dumpLock.
 */
#include "driver.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "platform/controls/button.h"
#include "platform/controls/message_box.h"
#include "platform/drawing/canvas.h"
#include "platform/paint/paint.h"
#include "platform/process/thread.h"
#include "platform/text/text.h"
#include "platform/windows/keys.h"
#include "platform/windows/messages.h"
#include "platform/windows/modal.h"
#include "platform/windows/registered_messages.h"
#include "platform/windows/timers.h"
#include "platform/windows/windows.h"

namespace kiv::screendriver {
namespace {

constexpr int kScreenWidth = 240;
// The gap between two looks at an await condition; the timer also wakes a thread that has no other
// message to handle.
constexpr win::UINT kAwaitPollMs = 50;
constexpr int kScreenHeight = 320;

std::u16string Utf16(const std::string& s) { return text::Utf8ToUtf16(s); }

// The buffer has one place more than the text for the terminator, and the count GetWindowText
// returns then cuts it off: "OK" needs 3 places and ends as 2.
std::string TextOf(win::HWND hwnd) {
  const int length = win::GetWindowTextLength(hwnd);
  std::u16string text(static_cast<std::size_t>(length) + 1, u'\0');
  text.resize(static_cast<std::size_t>(win::GetWindowText(hwnd, text.data(), length + 1)));
  return text::Utf16ToUtf8(text);
}

std::string ClassOf(win::HWND hwnd) {
  char16_t name[64] = {};
  win::GetClassName(hwnd, name, 64);
  return text::Utf16ToUtf8(name);
}

std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

// Gives left,top,right,bottom without spaces, as in 0,0,240,320. The rect expectation compares
// this text as it stands, so a change of format breaks scripts.
std::string RectText(const win::RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

void DumpTree(std::ostringstream& out, win::HWND hwnd, int depth) {
  win::RECT r;
  win::GetWindowRect(hwnd, &r);
  const auto style = static_cast<win::DWORD>(win::GetWindowLong(hwnd, win::GWL_STYLE));
  out << std::string(static_cast<std::size_t>(depth) * 2, ' ');
  if (depth > 1) out << win::GetDlgCtrlID(hwnd) << " ";
  out << ClassOf(hwnd) << " " << Quoted(TextOf(hwnd)) << " " << RectText(r);
  out << ((style & win::WS_VISIBLE) != 0 ? " visible" : " hidden");
  if ((style & win::WS_DISABLED) != 0) out << " disabled";
  if (win::GetFocus() == hwnd) out << " focus";
  out << "\n";
  for (win::HWND c = win::GetWindow(hwnd, win::GW_CHILD); c != 0; c = win::GetWindow(c, win::GW_HWNDNEXT))
    DumpTree(out, c, depth + 1);
}

// The whole word must be a number. Base 0 lets the prefix choose: "0x1F" is 31, "010" is octal 8,
// and "12a" is refused. A refused word may still change out, so callers must look at the result
// first.
bool ParseNumber(const std::string& word, long& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  out = std::strtol(word.c_str(), &end, 0);
  return end != nullptr && *end == '\0';
}

// A child of the window (at any depth) with that id, or with that text when the word is no
// number.
win::HWND FindControl(win::HWND window, const std::string& word) {
  long id = 0;
  const bool byId = ParseNumber(word, id);
  // Depth first: a child is tried before its own children, and those before its next sibling, so
  // the first match in that order wins when ids or texts repeat. A caption made of digits alone
  // can't be found by text, as the word is then taken for an id.
  for (win::HWND c = win::GetWindow(window, win::GW_CHILD); c != 0; c = win::GetWindow(c, win::GW_HWNDNEXT)) {
    if (byId ? win::GetDlgCtrlID(c) == id : TextOf(c) == word) return c;
    if (win::HWND inner = FindControl(c, word)) return inner;
  }
  return 0;
}

// The watchdog: host time, so that a screen that blocks the thread is still caught.
class Watchdog {
 public:
  Watchdog(int seconds, std::function<void()> expire) {
    // Zero or negative seconds start no thread, so the run has no time limit.
    if (seconds <= 0) return;
    thread_ = std::thread([this, seconds, expire = std::move(expire)] {
      std::unique_lock lock(mutex_);
      // The predicate is tested before the wait starts as well, so a screen that ends before this
      // thread gets here is not missed, and a spurious wake-up doesn't count as the end.
      if (!cv_.wait_for(lock, std::chrono::seconds(seconds), [this] { return done_; })) expire();
    });
  }
  // Wakes the thread and joins it, so expire can't start once the destructor has returned. The
  // flag is set under the mutex; otherwise the notice could fall between the thread's test and its
  // sleep and be lost.
  ~Watchdog() {
    {
      std::lock_guard guard(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace

struct Driver::State {
  // Borrowed from Run's caller; the script must stay alive and unchanged while the run lasts.
  const Script* script = nullptr;
  // Index of the first step not yet started; Run compares it with the script's length to see
  // whether the screen ended too early.
  std::size_t next = 0;
  std::vector<win::HWND> before;  // top-level windows from before the screen
  // Set at the first idle moment, which proves that the screen got as far as its message loop.
  bool shown = false;
  // While true, OnIdle runs nothing; EndWait clears it through g_waiting.
  bool waiting = false;
  win::UINT waitTimer = 0;
  // await: the title the active window must get, and by when (host time).
  bool awaiting = false;
  bool awaitFocus = false;  // the focus on the control awaitTitle names, not the active window's title
  std::string awaitTitle;
  std::chrono::steady_clock::time_point awaitLimit;
  int exitCode = kOk;
  bool finished = false;
  // Guards lastDump and lastLine, the two fields the watchdog's thread reads.
  std::mutex dumpLock;
  std::string lastDump;  // the window stack at the last idle moment, for the watchdog
  std::size_t lastLine = 0;
};

namespace {
// A timer callback gets no pointer of the caller's, so the flag to clear has to be reached through
// a global.
bool* g_waiting = nullptr;  // the wait that the running wait step's timer ends

void EndWait(win::HWND, win::UINT, win::UINT id, win::DWORD) {
  // A window timer repeats until it is killed, and one firing is all a wait needs.
  win::KillTimer(0, id);
  if (g_waiting != nullptr) *g_waiting = false;
}
}  // namespace

Driver::Driver(Options options) : options_(std::move(options)), state_(std::make_unique<State>()) {}

// Defined here because State is an incomplete type in the header, where unique_ptr could not
// delete it.
Driver::~Driver() = default;

void Driver::AddStep(const std::string& verb, StepHandler handler) { handlers_[verb] = std::move(handler); }

win::HWND Driver::ActiveWindow() { return keys::ActiveWindow(); }

std::string Driver::DumpWindows() {
  std::ostringstream out;
  out << "window stack (top first):\n";
  const win::HWND active = ActiveWindow();
  int n = 0;
  for (win::HWND hwnd : windows::OwnTopLevel()) {
    out << "  [" << ++n << "]" << (hwnd == active ? " (active)" : "") << "\n";
    DumpTree(out, hwnd, 2);
  }
  return out.str();
}

bool Driver::Shot(const std::filesystem::path& file, std::string& error) const {
  const std::filesystem::path path = file.is_absolute() ? file : options_.outFolder / file;
  canvas::Canvas screen = canvas::MakeScreenCanvas(kScreenWidth, kScreenHeight);
  paint::PaintScreen(screen);
  if (!options_.recording) {
    if (screen.WritePng(path)) return true;
    error = "cannot write " + path.string();
    return false;
  }
  std::ofstream out(path, std::ios::binary);
  // The cast succeeds only on a recording surface, which depends on the screen kind Run sets from
  // the same option.
  auto* recording = dynamic_cast<canvas::RecordingSurface*>(&screen.GetSurface());
  if (!out || recording == nullptr) {
    error = "cannot write " + path.string();
    return false;
  }
  for (const std::string& line : recording->Lines()) out << line << "\n";
  return static_cast<bool>(out);
}

void Driver::Fail(int code, const std::string& message) {
  // The first failure wins: a later one neither changes the exit code nor prints a second report.
  if (state_->finished) return;
  state_->finished = true;
  state_->exitCode = code;
  std::fprintf(stderr, "kivscreen: %s\n%s", message.c_str(), DumpWindows().c_str());
  // Every modal loop ends; the screen with it.
  win::PostQuitMessage(code);
}

bool Driver::RunStep(const Step& step, std::string& error) {
  // Counts the words after the verb. Extra words pass, and on failure error is already filled in,
  // which is why later checks write their own message only when it is empty.
  auto need = [&](std::size_t count) {
    if (step.words.size() >= count) return true;
    error = step.verb + " needs " + std::to_string(count) + " word(s)";
    return false;
  };
  const win::HWND active = ActiveWindow();
  if (step.verb == "key") {
    if (!need(1)) return false;
    const auto key = keys::KeyFromName(step.words[0]);
    // An optional second word repeats the key: "key TAB 3" presses it three times, while a count
    // of 0 presses nothing and still succeeds.
    long count = 1;
    if (!key || (step.words.size() > 1 && !ParseNumber(step.words[1], count))) {
      error = "unknown key " + step.words[0];
      return false;
    }
    for (long i = 0; i < count; ++i) {
      if (!keys::PressKey(*key)) {
        error = "no window takes keys";
        return false;
      }
    }
    return true;
  }
  if (step.verb == "type") {
    if (!need(1)) return false;
    if (keys::TypeText(Utf16(step.words[0]))) return true;
    error = "no window takes keys";
    return false;
  }
  if (step.verb == "press") {
    if (!need(1)) return false;
    const win::HWND button = FindControl(active, step.words[0]);
    if (button == 0 || !win::IsWindowEnabled(button) || !win::IsWindowVisible(button)) {
      error = "no enabled, visible control " + step.words[0] + " in the active window";
      return false;
    }
    // Posted rather than sent, so the step returns before the click is handled. A message box the
    // click opens then runs its own loop, whose idle moments can go on with the script.
    win::PostMessage(button, win::BM_CLICK, 0, 0);
    return true;
  }
  if (step.verb == "wait") {
    long ms = 0;
    if (!need(1) || !ParseNumber(step.words[0], ms) || ms < 0) {
      if (error.empty()) error = "wait needs milliseconds";
      return false;
    }
    g_waiting = &state_->waiting;
    state_->waiting = true;
    // A timer instead of a sleep keeps the thread's messages flowing during the wait. It belongs
    // to no window, so it doesn't depend on one staying open.
    state_->waitTimer = win::SetTimer(0, 0, static_cast<win::UINT>(ms), EndWait);
    return true;
  }
  // await title "<title>" [<seconds>] / await focus <id> [<seconds>]: the steps after it wait
  // until the active window has that title, or the focus is on that control of it (a read that
  // a reader's thread brings), looked at whenever the screen is idle and every 50 ms of its
  // clock, for 60 s of host time at most.
  if (step.verb == "await") {
    long seconds = 60;
    if (!need(2) || (step.words[0] != "title" && step.words[0] != "focus") ||
        (step.words.size() > 2 && !ParseNumber(step.words[2], seconds))) {
      if (error.empty()) error = "await needs title or focus, a title or control and perhaps seconds";
      return false;
    }
    // Only notes the condition; the testing is done in OnIdle, before it takes the next step.
    state_->awaiting = true;
    state_->awaitFocus = step.words[0] == "focus";
    state_->awaitTitle = step.words[1];
    state_->awaitLimit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    return true;
  }
  if (step.verb == "post") {
    long message = 0;
    long wParam = 0;
    long lParam = 0;
    if (!need(3) || !ParseNumber(step.words[1], wParam) || !ParseNumber(step.words[2], lParam)) {
      if (error.empty()) error = "post needs a message and two numbers";
      return false;
    }
    // A word that is no number names a registered message (NELVO_KIV_FN, ...).
    if (!ParseNumber(step.words[0], message))
      message = static_cast<long>(win::RegisterWindowMessage(Utf16(step.words[0]).c_str()));
    win::PostMessage(active, static_cast<win::UINT>(message), static_cast<win::WPARAM>(wParam),
                     static_cast<win::LPARAM>(lParam));
    return true;
  }
  if (step.verb == "shot") return need(1) && Shot(step.words[0], error);
  if (step.verb == "dump") {
    std::fputs(DumpWindows().c_str(), stdout);
    return true;
  }
  if (step.verb == "end") {
    long code = 0;
    if (!step.words.empty() && !ParseNumber(step.words[0], code)) {
      error = "end takes a number";
      return false;
    }
    // Ends the active window, which may be a box above the screen, with the given number as its
    // result, or 0 without one.
    win::EndDialog(active, code);
    win::PostMessage(active, win::WM_NULL, 0, 0);  // the modal loop looks again
    return true;
  }
  if (step.verb == "expect") {
    if (!need(1)) return false;
    const std::string& what = step.words[0];
    // Finds the control named by the word at that position. A result of 0 means error is already
    // set, either for a missing word or for a missing control, so callers just return false.
    auto control = [&](std::size_t at) -> win::HWND {
      if (!need(at + 1)) return 0;
      const win::HWND c = FindControl(active, step.words[at]);
      if (c == 0) error = "no control " + step.words[at] + " in the active window";
      return c;
    };
    // Expectations look once and fail at once; a state that takes time to arrive needs an await
    // step before them.
    if (what == "title") {
      if (!need(2)) return false;
      const std::string title = TextOf(active);
      if (title == step.words[1]) return true;
      error = "the active window is " + Quoted(title) + ", not " + Quoted(step.words[1]);
      return false;
    }
    if (what == "focus") {
      const win::HWND c = control(1);
      if (c == 0) return false;
      if (win::GetFocus() == c) return true;
      error = "the focus is on " + std::to_string(win::GetDlgCtrlID(win::GetFocus())) + ", not " + step.words[1];
      return false;
    }
    if (what == "text") {
      const win::HWND c = control(1);
      if (c == 0 || !need(3)) return false;
      const std::string text = TextOf(c);
      if (text == step.words[2]) return true;
      error = step.words[1] + " holds " + Quoted(text) + ", not " + Quoted(step.words[2]);
      return false;
    }
    if (what == "visible" || what == "hidden" || what == "enabled" || what == "disabled") {
      const win::HWND c = control(1);
      if (c == 0) return false;
      const bool holds = what == "visible"   ? win::IsWindowVisible(c) != 0
                         : what == "hidden"  ? win::IsWindowVisible(c) == 0
                         : what == "enabled" ? win::IsWindowEnabled(c) != 0
                                             : win::IsWindowEnabled(c) == 0;
      if (holds) return true;
      error = step.words[1] + " is not " + what;
      return false;
    }
    if (what == "rect") {
      const win::HWND c = control(1);
      if (c == 0 || !need(3)) return false;
      win::RECT r;
      win::GetWindowRect(c, &r);
      if (RectText(r) == step.words[2]) return true;
      error = step.words[1] + " stands at " + RectText(r) + ", not " + step.words[2];
      return false;
    }
    error = "unknown expectation " + what;
    return false;
  }
  // Added verbs are looked up after the built-in ones, so a handler added under a name such as
  // "key" is not reached.
  const auto custom = handlers_.find(step.verb);
  if (custom != handlers_.end()) return custom->second(step, error);
  error = "unknown step " + step.verb;
  return false;
}

bool Driver::OnIdle() {
  State& s = *state_;
  if (s.finished || s.waiting) return false;
  {
    // The dump is built before the lock is taken, so the lock covers no window calls. It is taken
    // at each idle moment because the watchdog can't ask a blocked thread for its windows.
    const std::string dump = DumpWindows();
    std::lock_guard guard(s.dumpLock);
    s.lastDump = dump;
  }
  s.shown = true;
  if (s.awaiting) {
    // Both GetFocus and FindControl may give 0; without the first test, no focus and no such
    // control would compare equal and end the await.
    const bool reached = s.awaitFocus ? win::GetFocus() != 0 && win::GetFocus() == FindControl(ActiveWindow(), s.awaitTitle)
                                      : TextOf(ActiveWindow()) == s.awaitTitle;
    if (!reached) {
      // Tested after the condition, so a title that is already there passes even with a limit of 0
      // seconds.
      if (std::chrono::steady_clock::now() > s.awaitLimit) {
        Fail(kStepFailed, "line " + std::to_string(s.lastLine) +
                              (s.awaitFocus ? ": the focus never came to " + s.awaitTitle
                                            : ": the active window never got the title " + Quoted(s.awaitTitle)));
        return false;
      }
      // Borrows the wait mechanism for a short pause: EndWait clears the flag, and the next idle
      // moment looks again with awaiting still set.
      g_waiting = &s.waiting;
      s.waiting = true;
      s.waitTimer = win::SetTimer(0, 0, kAwaitPollMs, EndWait);
      return false;
    }
    s.awaiting = false;
  }
  if (s.next < s.script->steps.size()) {
    // The index moves on before the step runs, so an idle call that comes while a step dispatches
    // messages doesn't start the same step twice.
    const Step& step = s.script->steps[s.next++];
    {
      std::lock_guard guard(s.dumpLock);
      s.lastLine = step.line;
    }
    std::string error;
    if (!RunStep(step, error)) Fail(kStepFailed, "line " + std::to_string(step.line) + ": " + error);
    // After a plain step the hook asks to be called again; after a wait it lets the thread sleep
    // until the timer comes. An await returns true here, so its first look follows without a
    // pause.
    return !s.finished && !s.waiting;
  }
  // The script is done: the screen may end only when nothing waits for an answer.
  const win::HWND screen = ScreenWindow();
  const win::HWND active = ActiveWindow();
  // If the last step opened a message box, for example, the box is active instead of the screen,
  // and the run ends with kBoxWaiting.
  if (active != 0 && active != screen) {
    Fail(kBoxWaiting, "the script ended while a window waits for input: " + Quoted(TextOf(active)));
    return false;
  }
  // Set before the dialog is ended, so idle moments while it closes run nothing more.
  s.finished = true;
  if (screen != 0) {
    win::EndDialog(screen, 0);
    win::PostMessage(screen, win::WM_NULL, 0, 0);  // the modal loop looks again
  }
  return true;
}

win::HWND Driver::ScreenWindow() const {
  // Handles grow with every window a process makes: the screen is the oldest of the windows
  // that came after the driver started on the driver's thread (a reader library's key thread
  // may make a window of its own before the screen).
  win::HWND oldest = 0;
  const win::DWORD thread = win::GetCurrentThreadId();
  for (win::HWND hwnd : windows::OwnTopLevel()) {
    // Skips the windows Run noted before it showed the screen.
    if (std::find(state_->before.begin(), state_->before.end(), hwnd) != state_->before.end()) continue;
    if (win::GetWindowThreadProcessId(hwnd, nullptr) != thread) continue;
    if (oldest == 0 || hwnd < oldest) oldest = hwnd;
  }
  return oldest;
}

int Driver::Run(const Script& script, const std::function<void()>& showScreen) {
  State& s = *state_;
  s.script = &script;
  // Must be taken before showScreen, or ScreenWindow would count the screen among the old windows.
  s.before = windows::OwnTopLevel();
  canvas::SetScreenKind(options_.recording ? canvas::ScreenKind::Recording : canvas::ScreenKind::Pixels);
  controls::UseMessageBoxWindows(true);
  messages::SetIdleHook([this] { return OnIdle(); });
  {
    // The inner block ends the watchdog as soon as showScreen returns, so the clean-up below
    // doesn't count against the limit.
    Watchdog watchdog(options_.timeoutSeconds, [this] {
      std::string dump;
      std::size_t line = 0;
      {
        std::lock_guard guard(state_->dumpLock);
        dump = state_->lastDump;
        line = state_->lastLine;
      }
      // This runs on the watchdog's thread while the screen's thread may be stuck, so it prints
      // the copied dump instead of walking the windows.
      std::fprintf(stderr, "kivscreen: timed out after %d s (last step at line %zu)\n%s", options_.timeoutSeconds,
                   line, dump.c_str());
      // _exit flushes no stdio buffers and runs no destructors, so the report is pushed out by
      // hand.
      std::fflush(stderr);
      ::_exit(kTimedOut);
    });
    showScreen();
  }
  messages::SetIdleHook({});
  controls::UseMessageBoxWindows(false);
  // A quit that ended the screen is not left for whatever runs next on the thread.
  win::MSG msg;
  // Both filter bounds are WM_QUIT, so other messages stay in the queue.
  while (win::PeekMessage(&msg, 0, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE)) {
  }
  if (s.exitCode == kOk && !s.shown) {
    std::fprintf(stderr, "kivscreen: the screen could not be shown\n");
    return kScreenFailed;
  }
  // Reached only without an earlier failure. If the screen closes after 3 of 5 steps, next is 3
  // and the line named is that of the fourth step, the first one not run.
  if (s.exitCode == kOk && s.next < script.steps.size()) {
    std::fprintf(stderr, "kivscreen: the screen ended before line %zu\n", script.steps[s.next].line);
    return kScreenFailed;
  }
  return s.exitCode;
}

}  // namespace kiv::screendriver
