#include "setup/registry_text.h"

#include <vector>

#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"

namespace kiv::setup {

std::optional<std::u16string> ReadStringValue(win::HKEY key, const char16_t* value, win::DWORD bufferBytes) {
  std::vector<win::BYTE> buffer(bufferBytes);
  win::DWORD type = 0;
  win::DWORD size = bufferBytes;
  if (win::RegQueryValueEx(key, value, nullptr, &type, buffer.data(), &size) != win::ERROR_SUCCESS ||
      type != win::REG_SZ) {
    return std::nullopt;
  }
  std::u16string text;
  for (win::DWORD i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

}  // namespace kiv::setup
