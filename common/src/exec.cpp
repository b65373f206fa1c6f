#include "common/exec.h"

#include <string>

#include "platform/handles.h"
#include "platform/input_idle.h"
#include "platform/lasterror.h"
#include "platform/process.h"
#include "platform/wait.h"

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

}  // namespace

int Kiv_Exec(const char16_t* program, const char16_t* arguments, int waitMode, std::uint32_t* exitCode) {
  if (program == nullptr) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string line = CommandLine(program, arguments);
  if (line.size() >= kCommandLineCapacity) {
    win::SetLastError(win::ERROR_FILENAME_EXCED_RANGE);  // refused rather than cut
    return 0;
  }
  win::SetLastError(win::ERROR_SUCCESS);
  win::STARTUPINFO startup{};
  startup.cb = sizeof(startup);
  win::PROCESS_INFORMATION process{};
  if (!win::CreateProcess(program, line.data(), nullptr, nullptr, win::FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
    return 0;
  }
  win::CloseHandle(process.hThread);
  if (waitMode == kExecUntilEnd) {
    win::WaitForSingleObject(process.hProcess, win::INFINITE);
    win::DWORD code = 0;
    if (exitCode != nullptr && win::GetExitCodeProcess(process.hProcess, &code)) *exitCode = code;
  }
#if !KIV_TERMINAL_BUILD
  // The terminal starts the program and goes on; the desktop gives it time to come up.
  if (waitMode == kExecUntilIdle) win::WaitForInputIdle(process.hProcess, 3000);
#endif
  win::CloseHandle(process.hProcess);
  return 1;
}

int Kiv_ExecNoWait(const char16_t* program, const char16_t* arguments) {
  return Kiv_Exec(program, arguments, kExecNoWait, nullptr);
}

int Kiv_ExecWait(const char16_t* program, const char16_t* arguments, std::uint32_t* exitCode) {
  return Kiv_Exec(program, arguments, kExecUntilEnd, exitCode);
}

int Kiv_ExecWaitInput(const char16_t* program, const char16_t* arguments) {
  return Kiv_Exec(program, arguments, kExecUntilIdle, nullptr);
}

}  // namespace kiv::cmn
