// Pieces of text the _Log wrappers share.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/types.h"

namespace kiv::calltrace {

// The source names the wrappers pass to the filter, one per group.
inline constexpr const char16_t* kFileGroup = u"Lib\\Stacklog_File.cpp";
inline constexpr const char16_t* kProcessGroup = u"Lib\\Stacklog_Process.cpp";
inline constexpr const char16_t* kWindowGroup = u"Lib\\Stacklog_Window.cpp";

inline const char16_t* BoolName(win::BOOL b) { return b ? u"TRUE" : u"FALSE"; }
inline const char16_t* Text(const char16_t* s) { return s != nullptr ? s : u"(null)"; }

// Pointers are shown as the 32-bit values the trace format has room for.
inline unsigned PtrValue(const void* p) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)); }

// " %02X" for each of the first eight bytes; positions beyond the buffer show "--", so the
// line keeps its shape without reading past a shorter buffer.
std::u16string FirstEightBytes(const void* buffer, std::size_t available);

// The message form: window, message name and number, wParam and lParam with their halves.
std::u16string MessageForm(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);

// Registry data as text: strings (bounded by the size, masked when the value name or the text
// holds a secret), numbers for REG_DWORD, hex bytes for the rest.
std::u16string RegistryDataText(const char16_t* valueName, win::DWORD type, const win::BYTE* data, win::DWORD size);

}  // namespace kiv::calltrace

namespace kiv::calltrace {

// Entry, exit and extra text of a wrapper; each reads g_bStacklog anew, as a wrapper must.
template <class... Args>
void WrapperEnter(const char16_t* group, unsigned line, const char16_t* name, const char16_t* format, Args... args);
template <class... Args>
void WrapperExit(const char16_t* group, unsigned line, const char16_t* format, Args... args);
template <class... Args>
void WrapperExtra(const char16_t* group, unsigned line, const char16_t* format, Args... args);

}  // namespace kiv::calltrace

#include "calltrace/stacklog.h"

template <class... Args>
void kiv::calltrace::WrapperEnter(const char16_t* group, unsigned line, const char16_t* name, const char16_t* format,
                                  Args... args) {
  if (g_bStacklog) log_class_start(group, line, nullptr, name, format, args...);
}
template <class... Args>
void kiv::calltrace::WrapperExit(const char16_t* group, unsigned line, const char16_t* format, Args... args) {
  if (g_bStacklog) log_end(group, line, format, args...);
}
template <class... Args>
void kiv::calltrace::WrapperExtra(const char16_t* group, unsigned line, const char16_t* format, Args... args) {
  if (g_bStacklog) log_printf(group, line, format, args...);
}
