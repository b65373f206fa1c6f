#include "store.h"

#include <algorithm>
#include <array>

#include "platform/registry/registry_key.h"

namespace radio::store {
namespace {

using Key = kiv::registry::OwnedKey;
using kiv::registry::ValueChange;

constexpr char16_t kDefaults[] = u"SOFTWARE\\NELVO\\Bluetooth\\RadioLib\\DefaultDevice";
constexpr char16_t kLocal[] = u"SOFTWARE\\NELVO\\Bluetooth\\RadioLib\\LocalInfo";
constexpr std::size_t kMaxProfiles = 16;

std::u16string Path(std::u16string_view key) { return std::u16string(kRoot) + u"\\" + std::u16string(key); }

Key OpenRead(std::u16string_view path) { return Key::Open(win::HKEY_LOCAL_MACHINE, path, win::KEY_READ); }

win::DWORD Update(std::u16string_view path, const std::vector<ValueChange>& changes) {
  bool keyFailed = false;
  const win::LONG result = kiv::registry::UpdateKey(win::HKEY_LOCAL_MACHINE, path, changes, &keyFailed);
  if (result == win::ERROR_SUCCESS) return kOk;
  return keyFailed ? kRegistryOpen : kRegistryWrite;
}

std::u16string Decimal(win::DWORD n) {
  std::u16string text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + n % 10));
    n /= 10;
  } while (n != 0);
  return text;
}

}  // namespace

std::u16string DeviceKey(win::DWORD n) { return u"Device" + Decimal(n); }

std::optional<win::DWORD> DeviceNumberOf(std::u16string_view key) {
  constexpr std::u16string_view kWord = u"device";
  if (key.size() <= kWord.size() || key.size() > kWord.size() + 10) return std::nullopt;
  for (std::size_t i = 0; i < kWord.size(); ++i) {
    char16_t c = key[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != kWord[i]) return std::nullopt;
  }
  const std::u16string_view digits = key.substr(kWord.size());
  if (digits[0] == u'0') return std::nullopt;  // the store's own names have no leading zeros
  std::uint64_t n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + (c - u'0');
  }
  if (n > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<win::DWORD>(n);
}

std::optional<win::DWORD> DeviceNumber() { return OpenRead(kRoot).Dword(u"DeviceNumber"); }

win::DWORD WriteDeviceNumber(win::DWORD number) {
  return Update(kRoot, {ValueChange::Dword(u"DeviceNumber", number)}) == kOk ? kOk : kRegistryWrite;
}

std::vector<win::DWORD> DeviceKeys() {
  std::vector<win::DWORD> numbers;
  const Key root = OpenRead(kRoot);
  if (!root) return numbers;
  for (win::DWORD i = 0;; ++i) {
    std::array<char16_t, 256> name{};
    win::DWORD length = name.size();
    if (win::RegEnumKeyEx(root.get(), i, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
        win::ERROR_SUCCESS)
      break;
    if (auto n = DeviceNumberOf({name.data(), length})) numbers.push_back(*n);
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

win::DWORD FindDevice(std::u16string_view address, win::DWORD* number) {
  const win::DWORD registered = DeviceNumber().value_or(0);
  win::DWORD others = 0;
  for (win::DWORD n : DeviceKeys()) {
    if (others >= registered) break;
    const Key key = OpenRead(Path(DeviceKey(n)));
    if (!key) continue;
    if (key.Text(u"DeviceAddress") == std::u16string(address)) {
      *number = n;
      return kOk;
    }
    ++others;
  }
  return kNotRegistered;
}

win::DWORD ReadDevice(win::DWORD number, RadioDeviceInfo& info) {
  ResetRecord(info);
  const Key key = OpenRead(Path(DeviceKey(number)));
  if (!key) return kRegistryOpen;
  const auto address = key.Text(u"DeviceAddress");
  const auto name = key.Text(u"DeviceName");
  const auto major = key.Dword(u"MajorDeviceClass");
  const auto minor = key.Dword(u"MinorDeviceClass");
  const auto service = key.Dword(u"ServiceClass");
  const auto count = key.Dword(u"ProfileNumber");
  if (!address || !name || !major || !minor || !service || !count) return kRegistryRead;
  CopyText(info.address, *address);
  CopyText(info.name, *name);  // a longer stored name is cut to the record
  info.majorClass = *major;
  info.minorClass = *minor;
  info.serviceClass = *service;
  info.profileCount = std::min<win::DWORD>(*count, kMaxProfiles);
  if (info.profileCount != 0) {
    // Taken by the stored length, never past the record's slots.
    const auto uuids = key.Binary(u"ProfileUUID");
    if (!uuids) return kRegistryRead;
    const std::size_t n = std::min<std::size_t>({uuids->size() / 2, info.profileCount, kMaxProfiles});
    for (std::size_t i = 0; i < n; ++i)
      info.profiles[i] = static_cast<std::uint16_t>((*uuids)[2 * i] | ((*uuids)[2 * i + 1] << 8));
  }
  info.status = 0;
  return kOk;
}

win::DWORD WriteDevice(win::DWORD number, const RadioDeviceInfo& info) {
  const win::DWORD count = std::min<win::DWORD>(info.profileCount, kMaxProfiles);
  std::vector<ValueChange> values{ValueChange::Text(u"DeviceAddress", FieldText(info.address)),
                                  ValueChange::Text(u"DeviceName", FieldText(info.name)),
                                  ValueChange::Dword(u"MajorDeviceClass", info.majorClass),
                                  ValueChange::Dword(u"MinorDeviceClass", info.minorClass),
                                  ValueChange::Dword(u"ServiceClass", info.serviceClass),
                                  ValueChange::Dword(u"ProfileNumber", info.profileCount)};
  if (count != 0) {
    std::vector<std::uint8_t> uuids;
    for (win::DWORD i = 0; i < count; ++i) {
      uuids.push_back(static_cast<std::uint8_t>(info.profiles[i]));
      uuids.push_back(static_cast<std::uint8_t>(info.profiles[i] >> 8));
    }
    values.push_back(ValueChange::Binary(u"ProfileUUID", uuids));
  } else {
    values.push_back(ValueChange::Remove(u"ProfileUUID"));
  }
  return Update(Path(DeviceKey(number)), values);
}

win::DWORD DeleteDevice(win::DWORD number) {
  const Key root = Key::Open(win::HKEY_LOCAL_MACHINE, kRoot);
  const std::u16string name = DeviceKey(number);
  return root && win::RegDeleteKey(root.get(), name.c_str()) == win::ERROR_SUCCESS ? kOk : kRegistryDelete;
}

win::DWORD ReadDeviceName(win::DWORD number, std::u16string& name) {
  const Key key = OpenRead(Path(DeviceKey(number)));
  const auto text = key.Text(u"DeviceName");
  if (!text) return kRegistryRead;
  name = *text;
  return kOk;
}

win::DWORD ReadDefault(const Profile& profile, std::u16string& key) {
  const Key defaults = OpenRead(kDefaults);
  if (!defaults) return kNoDevice;
  const std::u16string value(profile.name);
  win::DWORD type = 0, size = 0;
  if (win::RegQueryValueEx(defaults.get(), value.c_str(), nullptr, &type, nullptr, &size) != win::ERROR_SUCCESS)
    return kNoDevice;
  const auto text = defaults.Text(value.c_str());
  if (!text) return kRegistryRead;
  if (text->empty()) return kNoDevice;
  key = *text;
  return kOk;
}

win::DWORD ReadDefaultChannel(const Profile& profile, win::DWORD& channel) {
  const std::u16string value = u"RFCOMMChannel_" + std::u16string(profile.name);
  const auto stored = OpenRead(kDefaults).Dword(value.c_str());
  if (!stored) return kRegistryRead;
  channel = *stored;
  return kOk;
}

win::DWORD WriteDefault(const Profile& profile, std::u16string_view key, std::optional<win::DWORD> channel) {
  std::vector<ValueChange> values;
  if (channel) values.push_back(ValueChange::Dword(u"RFCOMMChannel_" + std::u16string(profile.name), *channel));
  values.push_back(ValueChange::Text(std::u16string(profile.name), key));
  return Update(kDefaults, values);
}

win::DWORD ClearDefault(const Profile& profile) {
  const Key defaults = Key::Open(win::HKEY_LOCAL_MACHINE, kDefaults);
  if (!defaults) return kRegistryOpen;
  const std::u16string name(profile.name);
  win::DWORD type = 0, size = 0;
  if (win::RegQueryValueEx(defaults.get(), name.c_str(), nullptr, &type, nullptr, &size) != win::ERROR_SUCCESS)
    return kNoDefault;
  const std::vector<ValueChange> removed{ValueChange::Remove(u"RFCOMMChannel_" + name),
                                         ValueChange::Remove(u"RemoteName_" + name), ValueChange::Remove(name)};
  return kiv::registry::UpdateKey(win::HKEY_LOCAL_MACHINE, kDefaults, removed) == win::ERROR_SUCCESS ? kOk
                                                                                                    : kRegistryDelete;
}

win::DWORD ReadLocalInfo(RadioLocalInfo& info, bool& present) {
  const Key key = OpenRead(kLocal);
  present = static_cast<bool>(key);
  if (!present) return kOk;
  const auto address = key.Text(u"LocalAddress");
  const auto name = key.Text(u"LocalName");
  const auto mode = key.Dword(u"LocalDeviceMode");
  const auto major = key.Dword(u"LocalMajorClass");
  const auto minor = key.Dword(u"LocalMinorClass");
  const auto service = key.Dword(u"LocalServiceClass");
  const auto authentication = key.Dword(u"Authentication");
  const auto encryption = key.Dword(u"Encryption");
  if (!address || !name || !mode || !major || !minor || !service || !authentication || !encryption)
    return kRegistryRead;
  info = RadioLocalInfo{};
  CopyText(info.address, *address);
  CopyText(info.name, *name);
  info.deviceMode = *mode;
  info.majorClass = *major;
  info.minorClass = *minor;
  info.serviceClass = *service;
  info.authentication = *authentication;
  info.encryption = *encryption;
  return kOk;
}

win::DWORD WriteLocalInfo(const RadioLocalInfo& info) {
  return Update(kLocal, {ValueChange::Text(u"LocalAddress", FieldText(info.address)),
                         ValueChange::Text(u"LocalName", FieldText(info.name)),
                         ValueChange::Dword(u"LocalDeviceMode", info.deviceMode),
                         ValueChange::Dword(u"LocalMajorClass", info.majorClass),
                         ValueChange::Dword(u"LocalMinorClass", info.minorClass),
                         ValueChange::Dword(u"LocalServiceClass", info.serviceClass),
                         ValueChange::Dword(u"Authentication", info.authentication),
                         ValueChange::Dword(u"Encryption", info.encryption)});
}

win::DWORD ReadSetting(const char16_t* name, win::DWORD fallback) { return OpenRead(kRoot).Dword(name).value_or(fallback); }

}  // namespace radio::store
