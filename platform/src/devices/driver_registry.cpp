#include "devices/driver_registry.h"

#include <array>

#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_key.h"

namespace kiv::devices {
namespace {

constexpr std::u16string_view kBuiltIn = u"Drivers\\BuiltIn";
constexpr win::DWORD kMaxIndex = 9;
using Key = kiv::registry::OwnedKey;

std::u16string Upper(std::u16string text) {
  for (auto& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return text;
}

}  // namespace

std::optional<DriverEntry> ReadDriver(std::u16string_view keyPath) {
  const Key key = Key::Open(win::HKEY_LOCAL_MACHINE, keyPath, win::KEY_READ);
  if (!key) return std::nullopt;
  auto prefix = key.Text(u"Prefix");
  auto dll = key.Text(u"Dll");
  if (!prefix || prefix->size() != 3 || !dll || dll->empty()) return std::nullopt;
  DriverEntry entry;
  entry.key = keyPath;
  entry.prefix = Upper(*prefix);
  entry.index = key.Dword(u"Index").value_or(1);
  entry.dll = *dll;
  entry.machineWide = key.Dword(u"MachineWide").value_or(0) != 0;
  if (entry.index > kMaxIndex) return std::nullopt;
  return entry;
}

std::optional<DriverEntry> FindDriver(std::u16string_view device) {
  if (device.size() != 4) return std::nullopt;
  const Key builtIn = Key::Open(win::HKEY_LOCAL_MACHINE, kBuiltIn, win::KEY_READ);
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
