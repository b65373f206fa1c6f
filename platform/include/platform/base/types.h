// Win32-shaped scalar types of the system. The system's long/DWORD are 32-bit (LLP64), so they
// are fixed-width here; handles are 32-bit values issued by the platform's handle tables so
// that traces and messages can carry them as the system prints them ("0x%08x").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace win {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using INT = std::int32_t;
using BOOL = std::int32_t;
using WCHAR = char16_t;
using LPCWSTR = const char16_t*;
using LPWSTR = char16_t*;
using LPCSTR = const char*;
using LPSTR = char*;
using WPARAM = std::uint32_t;
using LPARAM = std::int32_t;
using LRESULT = std::int32_t;

using HANDLE = std::uint32_t;  // kernel objects: files, find handles, processes, threads, events
using HMODULE = std::uint32_t;
using HINSTANCE = std::uint32_t;
using HKEY = std::uint32_t;
using HWND = std::uint32_t;
using COLORREF = DWORD;  // 0x00BBGGRR

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
inline constexpr HANDLE INVALID_HANDLE_VALUE = 0xFFFFFFFFu;
inline constexpr DWORD MAX_PATH = 260;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

struct FILETIME {
  DWORD dwLowDateTime = 0;
  DWORD dwHighDateTime = 0;
};

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

// Accepted and ignored: access is governed by the host's users, not by descriptors.
struct SECURITY_ATTRIBUTES {
  DWORD nLength = 0;
  void* lpSecurityDescriptor = nullptr;
  BOOL bInheritHandle = FALSE;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

}  // namespace win

// System text is UTF-16 (see DESIGN.md); these names keep signatures short.
namespace kiv {
using u16 = std::u16string;
using u16v = std::u16string_view;
}  // namespace kiv
