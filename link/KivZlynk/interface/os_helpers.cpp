#include "os_helpers.h"

#include <algorithm>
#include <cstdio>

#include "platform/devices/device_setup.h"
#include "platform/machine/system_info.h"
#include "platform/text/text.h"
#include "usb_trace.h"

namespace kiv::zly {
namespace {

int EndBool(const char* name, bool value) {
  char text[16];
  std::snprintf(text, sizeof text, "%s(%d)", value ? "TRUE" : "FALSE", value ? 1 : 0);
  trace::End(name, text);
  return value ? 1 : 0;
}

}  // namespace

std::string GuidText(const Guid& g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", g.data1, g.data2, g.data3,
                g.data4[0], g.data4[1], g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return text;
}

int OsClass() {
  win::OSVERSIONINFO v;
  if (!win::GetVersionEx(&v)) return -1;
  const auto version = [&](win::DWORD major, win::DWORD minor) {
    return v.dwMajorVersion == major && v.dwMinorVersion == minor;
  };
  if (v.dwPlatformId == win::VER_PLATFORM_WIN32_WINDOWS) {
    if (version(4, 0) || version(4, 3)) return 2;
    if (version(4, 10)) return 3;
    if (version(4, 90)) return 4;
    return 255;
  }
  if (v.dwPlatformId != win::VER_PLATFORM_WIN32_NT) return 255;
  if (version(4, 0)) return 1;
  if (version(5, 0)) return 5;
  if (version(5, 1)) return 6;
  if (version(5, 2)) return 7;
  if (version(6, 0)) return 8;
  return 255;
}

int KivOS_IsWow64() {
  trace::Start("KivOS_IsWow64", "");
  win::BOOL wow64 = win::FALSE;
  const bool yes = win::IsWow64Process(0, &wow64) && wow64;
  return EndBool("KivOS_IsWow64", yes);
}

int KivOS_Isx64Architecture() {
  trace::Start("KivOS_Isx64Architecture", "");
  win::SYSTEM_INFO info;
  win::GetNativeSystemInfo(&info);
  const bool yes = info.wProcessorArchitecture == win::PROCESSOR_ARCHITECTURE_AMD64 ||
                   info.wProcessorArchitecture == win::PROCESSOR_ARCHITECTURE_IA64;
  return EndBool("KivOS_Isx64Architecture", yes);
}

int KivOS_Is64BitOS() {
  trace::Start("KivOS_Is64BitOS", "");
  return EndBool("KivOS_Is64BitOS", KivOS_IsWow64() != 0 || KivOS_Isx64Architecture() != 0);
}

int KivOS_GetGUIDDevicePath(const Guid& guid, char16_t* buffer, std::size_t size) {
  const std::string text = GuidText(guid);
  char arguments[120];
  std::snprintf(arguments, sizeof arguments, "%s, %p, %zu", text.c_str(), static_cast<void*>(buffer), size);
  trace::Start("KivOS_GetGUIDDevicePath", arguments);
  if (buffer == nullptr || size == 0) return EndBool("KivOS_GetGUIDDevicePath", false);
  buffer[0] = 0;
  const auto path = kiv::devsetup::InterfacePath(kiv::text::Utf8ToUtf16(text));
  if (!path) return EndBool("KivOS_GetGUIDDevicePath", false);
  const std::size_t n = std::min(path->size(), size - 1);
  std::copy_n(path->data(), n, buffer);
  buffer[n] = 0;
  trace::Line(" : " + kiv::text::Utf16ToUtf8(std::u16string_view(buffer, n)));
  return EndBool("KivOS_GetGUIDDevicePath", true);
}

}  // namespace kiv::zly

namespace kiv::zly {

std::optional<Guid> ParseGuid(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  std::array<std::uint8_t, 16> bytes{};
  std::size_t n = 0;
  for (std::size_t i = 1; i + 1 < text.size();) {
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    auto hex = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = hex(text[i]), lo = hex(text[i + 1]);
    if (hi < 0 || lo < 0 || n >= bytes.size()) return std::nullopt;
    bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
    i += 2;
  }
  if (n != bytes.size()) return std::nullopt;
  Guid g;
  g.data1 = static_cast<std::uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
  g.data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
  g.data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
  std::copy(bytes.begin() + 8, bytes.end(), g.data4.begin());
  return g;
}

}  // namespace kiv::zly
