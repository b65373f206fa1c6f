#include "devices/driver_registry.h"

#include <array>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"

namespace kiv::devices {
namespace {

constexpr std::u16string_view kBuiltIn = u"Drivers\\BuiltIn";
constexpr win::DWORD kMaxIndex = 9;

class Key {
 public:
  Key(win::HKEY parent, std::u16string_view path) {
    const std::u16string text(path);
    if (win::RegOpenKeyEx(parent, text.c_str(), 0, win::KEY_READ, &key_) != win::ERROR_SUCCESS) key_ = 0;
  }
  ~Key() {
    if (key_ != 0) win::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != 0; }
  win::HKEY get() const { return key_; }

 private:
  win::HKEY key_ = 0;
};

std::optional<std::u16string> ReadText(const Key& key, const char16_t* name) {
  win::DWORD type = 0, size = 0;
  if (win::RegQueryValueEx(key.get(), name, nullptr, &type, nullptr, &size) != win::ERROR_SUCCESS ||
      (type != win::REG_SZ && type != win::REG_EXPAND_SZ) || size > 2048)
    return std::nullopt;
  std::vector<win::BYTE> bytes(size);
  if (win::RegQueryValueEx(key.get(), name, nullptr, &type, bytes.data(), &size) != win::ERROR_SUCCESS)
    return std::nullopt;
  std::u16string text(size / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  if (const auto end = text.find(u'\0'); end != std::u16string::npos) text.resize(end);
  return text;
}

std::optional<win::DWORD> ReadDword(const Key& key, const char16_t* name) {
  win::DWORD type = 0, value = 0, size = sizeof value;
  if (win::RegQueryValueEx(key.get(), name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) !=
          win::ERROR_SUCCESS ||
      type != win::REG_DWORD || size != sizeof value)
    return std::nullopt;
  return value;
}

std::u16string Upper(std::u16string text) {
  for (auto& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

}  // namespace

std::optional<DriverEntry> ReadDriver(std::u16string_view keyPath) {
  Key key(win::HKEY_LOCAL_MACHINE, keyPath);
  if (!key) return std::nullopt;
  auto prefix = ReadText(key, u"Prefix");
  auto dll = ReadText(key, u"Dll");
  if (!prefix || prefix->size() != 3 || !dll || dll->empty()) return std::nullopt;
  DriverEntry entry;
  entry.key = keyPath;
  entry.prefix = Upper(*prefix);
  entry.index = ReadDword(key, u"Index").value_or(1);
  entry.dll = *dll;
  entry.machineWide = ReadDword(key, u"MachineWide").value_or(0) != 0;
  if (entry.index > kMaxIndex) return std::nullopt;
  return entry;
}

std::optional<DriverEntry> FindDriver(std::u16string_view device) {
  if (device.size() != 4) return std::nullopt;
  Key builtIn(win::HKEY_LOCAL_MACHINE, kBuiltIn);
  if (!builtIn) return std::nullopt;
  for (win::DWORD i = 0;; ++i) {
    std::array<char16_t, 256> name{};
    win::DWORD length = name.size();
    if (win::RegEnumKeyEx(builtIn.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        win::ERROR_SUCCESS)
      return std::nullopt;
    std::u16string path(kBuiltIn);
    path += u'\\';
    path.append(name.data(), length);
    auto entry = ReadDriver(path);
    if (entry && entry->prefix == device.substr(0, 3) && device[3] == u'0' + entry->index) return entry;
  }
}

}  // namespace kiv::devices
