#include "platform/devices/device_setup.h"

#include <filesystem>
#include <fstream>

#include "platform/devices/serial_ports.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"

namespace kiv::devsetup {
namespace {

constexpr std::u16string_view kEnumKey = u"SYSTEM\\CurrentControlSet\\Enum";
constexpr win::DWORD kDisabled = 1;

std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

std::vector<std::u16string> SubKeys(win::HKEY key) {
  std::vector<std::u16string> names;
  for (win::DWORD i = 0;; ++i) {
    char16_t name[256];
    win::DWORD size = 256;
    if (win::RegEnumKeyEx(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != win::ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  return names;
}

// Every device key, three levels below Enum.
std::vector<DeviceEntry> AllDevices() {
  std::vector<DeviceEntry> devices;
  const auto root = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, kEnumKey, win::KEY_READ);
  if (!root) return devices;
  for (const auto& bus : SubKeys(root.get())) {
    const auto busKey = kiv::registry::OwnedKey::Open(root.get(), bus, win::KEY_READ);
    for (const auto& id : SubKeys(busKey.get())) {
      const auto idKey = kiv::registry::OwnedKey::Open(busKey.get(), id, win::KEY_READ);
      for (const auto& instance : SubKeys(idKey.get())) {
        const auto key = kiv::registry::OwnedKey::Open(idKey.get(), instance, win::KEY_READ);
        if (!key) continue;
        DeviceEntry d;
        d.instance = bus + u"\\" + id + u"\\" + instance;
        d.classGuid = Upper(key.Text(u"ClassGUID").value_or(u""));
        d.interfaceGuid = Upper(key.Text(u"Interface").value_or(u""));
        d.description = key.Text(u"DeviceDesc").value_or(u"");
        d.portName = key.Text(u"PortName").value_or(u"");
        d.enabled = (key.Dword(u"ConfigFlags").value_or(0) & kDisabled) == 0;
        devices.push_back(std::move(d));
      }
    }
  }
  return devices;
}

bool Present(const DeviceEntry& d) { return d.portName.empty() || kiv::serial::PortNode(d.portName).has_value(); }

}  // namespace

std::vector<DeviceEntry> PresentDevices(std::u16string_view classGuid, std::u16string_view interfaceGuid) {
  std::vector<DeviceEntry> found;
  for (auto& d : AllDevices()) {
    if (!classGuid.empty() && d.classGuid != Upper(classGuid)) continue;
    if (!interfaceGuid.empty() && d.interfaceGuid != Upper(interfaceGuid)) continue;
    if (Present(d)) found.push_back(std::move(d));
  }
  return found;
}

std::optional<std::u16string> InterfacePath(std::u16string_view interfaceGuid) {
  if (interfaceGuid.empty()) return std::nullopt;
  for (const auto& d : PresentDevices({}, interfaceGuid))
    if (d.enabled && !d.portName.empty()) return u"\\\\.\\" + d.portName;
  return std::nullopt;
}

bool SetDeviceEnabled(std::u16string_view instance, bool enabled) {
  const std::u16string path = std::u16string(kEnumKey) + u"\\" + std::u16string(instance);
  const auto key = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, path);
  if (!key || !key.Text(u"ClassGUID")) return false;
  const win::DWORD flags = key.Dword(u"ConfigFlags").value_or(0);
  if (key.SetDword(u"ConfigFlags", enabled ? (flags & ~kDisabled) : (flags | kDisabled)) != win::ERROR_SUCCESS)
    return false;
  const auto folder = kiv::machine::Current().root / "dev";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::ofstream journal(folder / "setup.log", std::ios::app);
  journal << kiv::text::Utf16ToUtf8(instance) << (enabled ? " enabled\n" : " disabled\n");
  return static_cast<bool>(journal);
}

bool AddDevice(const DeviceEntry& d) {
  using kiv::registry::ValueChange;
  const std::vector<ValueChange> values{ValueChange::Text(u"ClassGUID", d.classGuid),
                                        ValueChange::Text(u"Interface", d.interfaceGuid),
                                        ValueChange::Text(u"DeviceDesc", d.description),
                                        ValueChange::Text(u"PortName", d.portName),
                                        ValueChange::Dword(u"ConfigFlags", d.enabled ? 0 : kDisabled)};
  const std::u16string path = std::u16string(kEnumKey) + u"\\" + d.instance;
  return kiv::registry::UpdateKey(win::HKEY_LOCAL_MACHINE, path, values) == win::ERROR_SUCCESS;
}

}  // namespace kiv::devsetup
