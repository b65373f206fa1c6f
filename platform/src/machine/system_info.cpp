#include "platform/machine/system_info.h"

#include <array>
#include <string_view>

#include "platform/base/lasterror.h"
#include "platform/machine/machine.h"

namespace win {
namespace {

struct Version {
  std::string_view name;
  DWORD major, minor, build, platform;
};
constexpr std::array<Version, 9> kVersions{{{"95", 4, 0, 950, VER_PLATFORM_WIN32_WINDOWS},
                                            {"98", 4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS},
                                            {"me", 4, 90, 3000, VER_PLATFORM_WIN32_WINDOWS},
                                            {"nt4", 4, 0, 1381, VER_PLATFORM_WIN32_NT},
                                            {"2000", 5, 0, 2195, VER_PLATFORM_WIN32_NT},
                                            {"xp", 5, 1, 2600, VER_PLATFORM_WIN32_NT},
                                            {"vista", 6, 0, 6002, VER_PLATFORM_WIN32_NT},
                                            {"7", 6, 1, 7601, VER_PLATFORM_WIN32_NT},
                                            {"10", 10, 0, 19045, VER_PLATFORM_WIN32_NT}}};
constexpr std::size_t kXp = 5;

}  // namespace

void GetNativeSystemInfo(SYSTEM_INFO* info) {
  if (info == nullptr) return;
  *info = SYSTEM_INFO{};
  const std::string& p = kiv::machine::Current().processor;
  if (p == "amd64" || p == "wow64") info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  if (p == "ia64") info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_IA64;
}

BOOL IsWow64Process(HANDLE, BOOL* wow64) {
  if (wow64 == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *wow64 = kiv::machine::Current().processor == "wow64" ? TRUE : FALSE;
  return TRUE;
}

BOOL GetVersionEx(OSVERSIONINFO* info) {
  if (info == nullptr || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string& s = kiv::machine::Current().system;
  const Version* v = &kVersions[kXp];
  for (const Version& candidate : kVersions)
    if (candidate.name == s) v = &candidate;
  *info = OSVERSIONINFO{};
  info->dwMajorVersion = v->major;
  info->dwMinorVersion = v->minor;
  info->dwBuildNumber = v->build;
  info->dwPlatformId = v->platform;
  return TRUE;
}

}  // namespace win
