// The headless screen driver: runs a screen on the calling thread and feeds it a script. A step
// runs whenever the screen has handled everything before it (the thread's message loop has
// nothing left to do), so keys, waits and expectations meet the screen exactly as a person's
// would. Message boxes are modal windows answered by the script. The driver never hangs: when
// the script ends while a box waits for an answer, or a step fails, it ends the screen and
// reports, with a dump of the window stack; a host-time limit catches a screen that blocks.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/base/types.h"
#include "script.h"

namespace kiv::screendriver {

enum ExitCode : int {
  kOk = 0,
  kUsage = 1,
  kStepFailed = 2,     // an expectation did not hold, or a step could not be done
  kBoxWaiting = 3,     // the script ended while a box waited for its answer
  kTimedOut = 4,       // the host-time limit passed
  kScreenFailed = 5,   // the screen could not be shown, or ended before the script did
};

struct Options {
  std::filesystem::path outFolder = ".";
  bool recording = false;  // shots are recording dumps (text) instead of PNG pages
  int timeoutSeconds = 60;
};

class Driver {
 public:
  // A step of the script: true when done; false with a message when it failed.
  using StepHandler = std::function<bool(const Step& step, std::string& error)>;

  explicit Driver(Options options);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Adds (or replaces) a verb; the driver's own are key, type, press, wait, post, expect, shot,
  // dump and end.
  void AddStep(const std::string& verb, StepHandler handler);

  // Runs the screen (showScreen shows it modally and returns when it ends) under the script;
  // the exit code of the run.
  int Run(const Script& script, const std::function<void()>& showScreen);

  // The window the script acts on: the top-most visible, enabled window of the thread.
  static win::HWND ActiveWindow();
  // The screen the run shows: the first top-level window made since it started; 0 before.
  win::HWND ScreenWindow() const;
  // The window stack, top first, each window with its children.
  static std::string DumpWindows();
  // The screen painted into a file: a PNG, or a recording dump with Options::recording.
  bool Shot(const std::filesystem::path& file, std::string& error) const;

 private:
  struct State;
  // True when it should run again before the thread waits.
  bool OnIdle();
  void Fail(int code, const std::string& message);
  bool RunStep(const Step& step, std::string& error);

  Options options_;
  std::map<std::string, StepHandler> handlers_;
  std::unique_ptr<State> state_;
};

}  // namespace kiv::screendriver
