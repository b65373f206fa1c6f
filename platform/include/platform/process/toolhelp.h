// The machine's process list, as the terminal's tool-help calls give it: the running programs
// the platform started for this machine (see process.h; never a process that only carries its
// KIV_ROOT or stands in its folder), and this process. Executable names are given as the
// system shows them, with ".exe" added to a name without an extension (our programs carry none).
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr DWORD TH32CS_SNAPPROCESS = 0x00000002;

struct PROCESSENTRY32W {
  DWORD dwSize = sizeof(PROCESSENTRY32W);
  DWORD cntUsage = 0;
  DWORD th32ProcessID = 0;
  DWORD th32DefaultHeapID = 0;
  DWORD th32ModuleID = 0;
  DWORD cntThreads = 0;
  DWORD th32ParentProcessID = 0;
  LONG pcPriClassBase = 0;
  DWORD dwFlags = 0;
  WCHAR szExeFile[MAX_PATH] = {};
};
using PROCESSENTRY32 = PROCESSENTRY32W;

// Only TH32CS_SNAPPROCESS; INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER otherwise.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// FALSE with ERROR_NO_MORE_FILES after the last process.
BOOL Process32First(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL Process32Next(HANDLE snapshot, PROCESSENTRY32W* entry);
BOOL CloseToolhelp32Snapshot(HANDLE snapshot);

}  // namespace win
