#include "common/exec.h"

#include <string>

#include "logged_calls.h"
#include "platform/base/lasterror.h"
#include "platform/process/process.h"
#include "trace.h"

namespace kiv::cmn {
namespace {

// The command line buffer of the starting code: 512 characters with its terminator.
constexpr std::size_t kCommandLineCapacity = 512;

std::u16string CommandLine(const char16_t* program, const char16_t* arguments) {
  const bool hasArguments = arguments != nullptr && arguments[0] != u'\0';
#if KIV_TERMINAL_BUILD
  // The terminal passes the program only as the application name.
  (void)program;
  return hasArguments ? std::u16string(arguments) : std::u16string();
#else
  std::u16string line = u"\"" + std::u16string(program) + u"\"";
  if (hasArguments) line += u" " + std::u16string(arguments);
  return line;
#endif
}

// Starts the program and waits as told; true when it was started.
bool StartAndWait(const char16_t* program, const char16_t* arguments, int waitMode, std::uint32_t* exitCode) {
  if (program == nullptr) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string line = CommandLine(program, arguments);
  if (line.size() >= kCommandLineCapacity) {
    win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);  // refused rather than cut
    return false;
  }
  win::SetLastError(win::ERROR_SUCCESS);
  win::STARTUPINFO startup{};
  startup.cb = sizeof(startup);
  win::PROCESS_INFORMATION process{};
  if (!logged::CreateProcess(program, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup,
                             &process)) {
    return false;
  }
  logged::CloseHandle(process.hThread);
  if (waitMode == kExecUntilEnd) {
    logged::WaitForSingleObject(process.hProcess, win::INFINITE);
    win::DWORD code = 0;
    if (exitCode != nullptr && win::GetExitCodeProcess(process.hProcess, &code)) *exitCode = code;
  }
#if !KIV_TERMINAL_BUILD
  // The terminal starts the program and goes on; the desktop gives it time to come up.
  if (waitMode == kExecUntilIdle) logged::WaitForInputIdle(process.hProcess, 3000);
#endif
  logged::CloseHandle(process.hProcess);
  return true;
}

}  // namespace

int Kiv_Exec(const char16_t* program, const char16_t* arguments, int waitMode, std::uint32_t* exitCode) {
  KIV_TRACE_START(nullptr, u"Kiv_Exec", u"%s, %s, %d", program, arguments, waitMode);
  const int result = StartAndWait(program, arguments, waitMode, exitCode) ? 1 : 0;
  KIV_TRACE_END(u"%d", result);
  return result;
}

namespace {

// The three named forms trace themselves around the shared one.
int TracedExec([[maybe_unused]] const char16_t* function, const char16_t* program, const char16_t* arguments,
               int waitMode, std::uint32_t* exitCode) {
  KIV_TRACE_START(nullptr, function, u"%s, %s", program, arguments);
  const int result = Kiv_Exec(program, arguments, waitMode, exitCode);
  KIV_TRACE_END(u"%d", result);
  return result;
}

}  // namespace

int Kiv_ExecNoWait(const char16_t* program, const char16_t* arguments) {
  return TracedExec(u"Kiv_ExecNoWait", program, arguments, kExecNoWait, nullptr);
}

int Kiv_ExecWait(const char16_t* program, const char16_t* arguments, std::uint32_t* exitCode) {
  const int result = TracedExec(u"Kiv_ExecWait", program, arguments, kExecUntilEnd, exitCode);
  KIV_TRACE_PRINT(u" : ExitCode=0x%08x", exitCode != nullptr ? *exitCode : 0u);
  return result;
}

int Kiv_ExecWaitInput(const char16_t* program, const char16_t* arguments) {
  return TracedExec(u"Kiv_ExecWaitInput", program, arguments, kExecUntilIdle, nullptr);
}

}  // namespace kiv::cmn
