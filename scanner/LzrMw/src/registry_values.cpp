#include "registry_values.h"

#include <array>

#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"

namespace kiv::lzrmw {
namespace {

constexpr const char16_t* kKey = u"Drivers\\NELVO\\Laser";

class Key {
 public:
  explicit Key(bool create) {
    const win::LONG r = create ? win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, win::KEY_ALL_ACCESS,
                                                     nullptr, &key_, nullptr)
                               : win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, kKey, 0, win::KEY_ALL_ACCESS, &key_);
    if (r != win::ERROR_SUCCESS) key_ = 0;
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

std::optional<std::uint32_t> ReadRegistryWord(const char16_t* name) {
  Key key(false);
  std::uint32_t value = 0;
  win::DWORD type = 0, size = sizeof value;
  if (key.get() == 0 ||
      win::RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) !=
          win::ERROR_SUCCESS)
    return std::nullopt;
  return value;
}

std::optional<std::u16string> ReadRegistryText(const char16_t* name) {
  Key key(false);
  std::array<char16_t, 261> text{};
  win::DWORD type = 0, size = 520;
  if (key.get() == 0 ||
      win::RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<win::BYTE*>(text.data()), &size) !=
          win::ERROR_SUCCESS)
    return std::nullopt;
  return std::u16string(text.data());
}

bool WriteRegistryWord(const char16_t* name, std::uint32_t value) {
  Key key(true);
  return key.get() != 0 && win::RegSetValueEx(key.get(), name, 0, win::REG_DWORD,
                                              reinterpret_cast<const win::BYTE*>(&value), sizeof value) ==
                               win::ERROR_SUCCESS;
}

}  // namespace kiv::lzrmw
