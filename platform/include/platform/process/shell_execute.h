// The shell's "open" of a document: the program comes from the machine's extension table in
// machine.ini (program path text as CreateProcess takes it, a bare name from the program folder):
//   [open]
//   .txt=viewer
// and is started with the document, in double quotes, as its command line.
#pragma once

#include <cstdint>

#include "platform/base/types.h"

namespace win {

inline constexpr ULONG SEE_MASK_NOCLOSEPROCESS = 0x00000040;
inline constexpr ULONG SEE_MASK_FLAG_NO_UI = 0x00000400;
// Instance values of a failed request (success is greater than 32).
inline constexpr std::intptr_t SE_ERR_FNF = 2;
inline constexpr std::intptr_t SE_ERR_NOASSOC = 31;

struct SHELLEXECUTEINFOW {
  DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
  ULONG fMask = 0;
  HWND hwnd = 0;
  LPCWSTR lpVerb = nullptr;
  LPCWSTR lpFile = nullptr;
  LPCWSTR lpParameters = nullptr;
  LPCWSTR lpDirectory = nullptr;
  int nShow = 0;
  std::intptr_t hInstApp = 0;
  HANDLE hProcess = 0;
};
using SHELLEXECUTEINFO = SHELLEXECUTEINFOW;

// Only the verb "open" (or none) is known. TRUE when the program started (hInstApp 42, hProcess
// set with SEE_MASK_NOCLOSEPROCESS); FALSE with hInstApp SE_ERR_FNF for a missing document or
// program, SE_ERR_NOASSOC for an extension without a program, and the last error set.
BOOL ShellExecuteEx(SHELLEXECUTEINFOW* info);

}  // namespace win
