// Starting other programs, with or without waiting for them.
#pragma once

#include <cstdint>

namespace kiv::cmn {

enum KivExecWait : int {
  kExecNoWait = 0,
  kExecUntilEnd = 1,
  kExecUntilIdle = 2,  // at most 3000 ms; the terminal does not wait at all
};

// Starts program (also the process's application name) with the command line "\"program\"
// arguments" (the terminal: the arguments alone), inheriting no handles. A command line of 512
// characters or more is refused. With kExecUntilEnd, waits without limit and stores the exit
// code when exitCode is given. 1 when the program was started; 0 otherwise, exitCode untouched.
int Kiv_Exec(const char16_t* program, const char16_t* arguments, int waitMode, std::uint32_t* exitCode);

int Kiv_ExecNoWait(const char16_t* program, const char16_t* arguments);
int Kiv_ExecWait(const char16_t* program, const char16_t* arguments, std::uint32_t* exitCode = nullptr);
int Kiv_ExecWaitInput(const char16_t* program, const char16_t* arguments);

}  // namespace kiv::cmn
