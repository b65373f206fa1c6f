// Processes: started with posix_spawn (never through a shell), 32-bit exit codes, waits through
// pidfds so that a program can wait for a process it did not start.
//
// A started program receives in its environment:
//   KIV_RESULT_FD=<fd>:<parent pid>  the write end of a pipe; ExitProcess writes the full 32-bit
//                                    code there (4 bytes, little-endian) before exiting
//   KIV_COMMAND_LINE=<UTF-8 text>    the exact command line, for GetCommandLine
//   KIV_ROOT=<machine folder>         the machine it belongs to: the one KIV_ROOT names in the
//                                    starter's environment, else the starter's
// The first two are taken out of the environment when the platform library loads, so they reach
// no grandchild. Every other descriptor but 0, 1 and 2 is closed in the child. The child is
// recorded as a program of its machine (a mark the environment cannot give: only a start
// through CreateProcess makes one) until it ends; the machine's process list and its reset know
// its programs by that record alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/process/thread.h"
#include "platform/base/types.h"

namespace kiv::process {

// The running executable (host path) and its folder, where the system keeps a program's
// plug-ins, settings and the programs it starts by bare name.
std::filesystem::path ExecutablePath();
std::filesystem::path ProgramFolder();

// Path text as programs name files: text starting with '/' is a host path (tools, tests, files
// outside the machine); other text is Windows path text, mapped by kiv::machine::ToHostPath.
std::optional<std::filesystem::path> HostPathOf(std::u16string_view text);

// The entry of a folder named `name` (UTF-16 file name): the exact name, else one that differs
// only in case, as Windows names do not distinguish case. Empty when there is none.
std::filesystem::path FindInFolder(const std::filesystem::path& folder, std::u16string_view name);

// Where a program named by path text lies: a bare name in the program folder, other text
// through HostPathOf. A name ending in ".exe" also finds the file without it (our programs carry no
// extension). Empty, with *error (if given) set, when nothing executable is there.
std::filesystem::path FindProgram(std::u16string_view name, win::DWORD* error = nullptr);

// Flushes standard streams, reports the code to the parent and ends the process. The host exit
// status is the low byte of the code, or 255 when that byte is 0 but the code is not, so that a
// parent reading only the status never mistakes a failure for success.
[[noreturn]] void ExitProcess(std::uint32_t code);

// The Windows-like exit code of a process ended by a signal: the exception code of the fault
// (SIGSEGV: 0xC0000005, SIGILL: 0xC000001D, SIGFPE: 0xC0000094, SIGBUS: 0xC0000006), 3 for
// SIGABRT (abort()), 0xC000013A for SIGINT (Ctrl+C), 1 for anything else (killed).
std::uint32_t ExitCodeOfSignal(int signal);

// The reset of this machine: ends every program the platform started for it (see above) but the
// calling process, and waits for each to end. Programs of the machine that start others
// meanwhile wait until it is done, so that none is left behind. Processes that only carry the
// machine's KIV_ROOT (a shell that exported it, a wrapper around a program) go on.
void EndMachinePrograms();

}  // namespace kiv::process

namespace win {

inline constexpr DWORD PROCESS_TERMINATE = 0x0001;
inline constexpr DWORD PROCESS_QUERY_INFORMATION = 0x0400;
inline constexpr DWORD PROCESS_QUERY_LIMITED_INFORMATION = 0x1000;
inline constexpr DWORD PROCESS_ALL_ACCESS = 0x001FFFFF;

inline constexpr DWORD CREATE_NEW_CONSOLE = 0x00000010;
inline constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
inline constexpr DWORD CREATE_NO_WINDOW = 0x08000000;
inline constexpr DWORD DETACHED_PROCESS = 0x00000008;

inline constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;
inline constexpr DWORD STARTF_USESTDHANDLES = 0x00000100;

struct STARTUPINFOW {
  DWORD cb = sizeof(STARTUPINFOW);
  LPWSTR lpReserved = nullptr;
  LPWSTR lpDesktop = nullptr;
  LPWSTR lpTitle = nullptr;
  DWORD dwX = 0, dwY = 0, dwXSize = 0, dwYSize = 0;
  DWORD dwXCountChars = 0, dwYCountChars = 0, dwFillAttribute = 0;
  DWORD dwFlags = 0;
  WORD wShowWindow = 0;
  WORD cbReserved2 = 0;
  BYTE* lpReserved2 = nullptr;
  HANDLE hStdInput = 0, hStdOutput = 0, hStdError = 0;
};
using STARTUPINFO = STARTUPINFOW;

struct PROCESS_INFORMATION {
  HANDLE hProcess = 0;
  HANDLE hThread = 0;
  DWORD dwProcessId = 0;
  DWORD dwThreadId = 0;
};

// The program is applicationName if given, else the program name of commandLine (split by the
// C runtime's rule), found by kiv::process::FindProgram; the child's argv is commandLine split
// (argv[0] as written). On a terminal machine a command line given with applicationName holds
// the arguments alone: the child's argv is applicationName, then the arguments. The child's working directory is currentDirectory (Windows path text,
// or a host path), else our Windows current directory (win::GetCurrentDirectory) when it
// lies on the machine, else our host working directory. Accepted and ignored: attributes, inheritHandles (nothing is
// inherited), creation flags, environment (the child gets ours), the start-up information
// (windows are not shown; standard handles stay the parent's). hThread is a second handle to
// the process (the primary thread ends with it); dwThreadId is the pid, as on Linux.
// ERROR_FILE_NOT_FOUND when the program is missing.
BOOL CreateProcess(LPCWSTR applicationName, LPWSTR commandLine, const void* processAttributes,
                   const void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   const void* environment, LPCWSTR currentDirectory, STARTUPINFOW* startupInfo,
                   PROCESS_INFORMATION* processInformation);

// Any running process of this user. Access rights are not checked. ERROR_INVALID_PARAMETER
// for a pid that does not run.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);

// STILL_ACTIVE while running. The full 32-bit code for processes this process started with
// CreateProcess; for others the 8-bit status when the kernel tells it (a child started some
// other way, or Linux 6.15 and later), else FALSE with ERROR_NOT_SUPPORTED.
BOOL GetExitCodeProcess(HANDLE process, DWORD* exitCode);

// Kills the process; waits and GetExitCodeProcess then report exitCode. ERROR_ACCESS_DENIED
// when it has already ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);

DWORD GetCurrentProcessId();
// The pid of a process handle; 0 with ERROR_INVALID_HANDLE for another kind of handle.
DWORD GetProcessId(HANDLE process);
[[noreturn]] void ExitProcess(UINT exitCode);

// The command line this process was started with: the exact text when a program of ours
// started it, else argv quoted and joined; on a terminal machine without the program's name.
LPWSTR GetCommandLine();

}  // namespace win
