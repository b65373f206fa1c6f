// What a program asks about the system it runs on: the processor architecture, whether a
// 32-bit process runs on a 64-bit system, and the Windows version. The answers come from the
// machine's settings ([machine] processor= and system=, machine.h), so one host plays any of
// the systems the programs tell apart.
#pragma once

#include "platform/base/types.h"

namespace win {

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_IA64 = 6;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture = 0;
  WORD wReserved = 0;
  DWORD dwPageSize = 4096;
  DWORD dwNumberOfProcessors = 1;
};

// The architecture of the machine, also for a 32-bit process on a 64-bit system.
void GetNativeSystemInfo(SYSTEM_INFO* info);
// Any process of a "wow64" machine is a 32-bit process on a 64-bit system.
BOOL IsWow64Process(HANDLE process, BOOL* wow64);

inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize = sizeof(OSVERSIONINFO);
  DWORD dwMajorVersion = 0;
  DWORD dwMinorVersion = 0;
  DWORD dwBuildNumber = 0;
  DWORD dwPlatformId = 0;
  char16_t szCSDVersion[128] = {};
};

// 95 4.0, 98 4.10, Me 4.90 (the Windows platform); NT 4.0, 2000 5.0, XP 5.1, Vista 6.0, 7 6.1,
// 10 10.0 (the NT platform). An unknown setting reads as XP.
BOOL GetVersionEx(OSVERSIONINFO* info);

}  // namespace win
