#include "wrapper_text.h"

#include <cstring>

#include "calltrace/stacklog_wrappers.h"
#include "platform/codepage/format.h"
#include "platform/registry/registry.h"
#include "platform/text/secret.h"

namespace kiv::calltrace {

std::u16string FirstEightBytes(const void* buffer, std::size_t available) {
  std::u16string out;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  for (std::size_t i = 0; i < 8; ++i) {
    if (i > 0) out += u' ';
    if (bytes != nullptr && i < available)
      out += kiv::text::Format(u"%02X", bytes[i]);
    else
      out += u"--";
  }
  return out;
}

std::u16string MessageForm(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  auto w = static_cast<std::uint32_t>(wParam);
  auto l = static_cast<std::uint32_t>(lParam);
  return kiv::text::Format(u"0x%08x, %s(0x%04x), wp=%d(0x%08x, HI=%4d, LO=%4d), lp=%d(0x%08x, HI=%4d, LO=%4d)", hwnd,
                           LogGetMsgStr(message), message, w, w, w >> 16, w & 0xFFFF, l, l, l >> 16, l & 0xFFFF);
}

std::u16string RegistryDataText(const char16_t* valueName, win::DWORD type, const win::BYTE* data, win::DWORD size) {
  if (data == nullptr) return u"(null)";
  std::u16string_view name = valueName != nullptr ? valueName : u"";
  if (type == win::REG_SZ || type == win::REG_EXPAND_SZ || type == win::REG_MULTI_SZ) {
    std::u16string text(size / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), data, text.size() * sizeof(char16_t));
    for (char16_t& c : text)
      if (c == u'\0') c = u' ';  // multi-strings and the terminator read as blanks
    while (!text.empty() && text.back() == u' ') text.pop_back();
    return kiv::secret::MaskValue(name, text);
  }
  if (kiv::secret::IsSecretName(name)) return std::u16string(kiv::secret::kMask);
  if (type == win::REG_DWORD && size >= 4) {
    std::uint32_t v;
    std::memcpy(&v, data, 4);
    return kiv::text::Format(u"%u", v);
  }
  std::u16string hex;
  for (win::DWORD i = 0; i < size && i < 32; ++i) hex += kiv::text::Format(i ? u" %02X" : u"%02X", data[i]);
  return hex;
}

}  // namespace kiv::calltrace
