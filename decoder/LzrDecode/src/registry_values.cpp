#include "registry_values.h"

#include <vector>

#include "platform/registry/registry.h"

namespace kiv::lzr {
namespace {

// Owns an open key.
class Key {
 public:
  Key() {
    if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kLaserKey, 0, win::KEY_QUERY_VALUE, &key_) != 0) key_ = 0;
  }
  ~Key() {
    if (key_ != 0) win::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  win::HKEY get() const { return key_; }

 private:
  win::HKEY key_ = 0;
};

}  // namespace

std::optional<std::uint32_t> ReadLaserDword(const char16_t* name) {
  Key key;
  if (key.get() == 0) return std::nullopt;
  win::DWORD type = 0;
  win::DWORD value = 0;
  win::DWORD size = sizeof value;
  if (win::RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) != 0 ||
      type != win::REG_DWORD || size != sizeof value)
    return std::nullopt;
  return value;
}

std::optional<std::u16string> ReadLaserString(const char16_t* name, std::uint32_t maxBytes) {
  Key key;
  if (key.get() == 0) return std::nullopt;
  std::vector<win::BYTE> bytes(maxBytes);
  win::DWORD type = 0;
  win::DWORD size = maxBytes;
  if (win::RegQueryValueEx(key.get(), name, nullptr, &type, bytes.data(), &size) != 0 || type != win::REG_SZ)
    return std::nullopt;
  std::u16string text;
  for (win::DWORD i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) return text;
    text.push_back(unit);
  }
  return std::nullopt;  // no terminator within the value's room
}

}  // namespace kiv::lzr
