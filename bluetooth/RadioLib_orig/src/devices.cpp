// The register of known devices, the default device of each profile, and the selection of the
// device a profile connection uses.
#include <algorithm>
#include <cstring>

#include "library.h"
#include "store.h"

namespace radio {
namespace {

constexpr std::size_t kMaxNameUnits = 82;

std::u16string_view TextOf(const char16_t* text) {
  return text == nullptr ? std::u16string_view() : std::u16string_view(text, std::char_traits<char16_t>::length(text));
}

// The device a profile's default names; 0x1000204 when there is none.
win::DWORD ReadDefaultDevice(const Profile& profile, RadioDeviceInfo& info) {
  std::u16string key;
  if (const win::DWORD read = store::ReadDefault(profile, key)) return read;
  // Only a device key of the register can be a default.
  const auto number = store::DeviceNumberOf(key);
  if (!number) return kNoDevice;
  const win::DWORD read = store::ReadDevice(*number, info);
  return read == kRegistryOpen ? kNoDevice : read;
}

// An address text as a socket address of the given kind.
bool SocketAddress(std::u16string_view address, std::uint32_t kind, RxSockAddr& out) {
  const std::u16string text(address);
  return rx_string_to_sockaddr_no_type(text.c_str(), &out, kind) >= 0;
}

win::DWORD ChannelFor(std::u16string_view address, std::uint16_t serviceClass, RxSockAddr& out) {
  if (!SocketAddress(address, 1, out)) return kGeneralFailure;
  out.kind = 6;
  std::uint32_t channel = 0;
  if (int r = rx_sdp_find_rfcomm_channel(&out, serviceClass, &channel); r < 0) return MapStackResult(r);
  out.channel = channel;
  return kOk;
}

std::size_t PortIndex(const Profile& profile) { return profile.portType == 6 ? 0 : profile.portType == 1 ? 1 : 2; }

win::DWORD SelectPort(const Profile& profile, std::u16string_view address, VirtualPortRecord& record) {
  record.fill(0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) record[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, profile.portType);
  put32(8, profile.portFlags);
  for (std::size_t i = 0; i < profile.portName.size(); ++i) {
    record[12 + 2 * i] = static_cast<std::uint8_t>(profile.portName[i]);
    record[13 + 2 * i] = static_cast<std::uint8_t>(profile.portName[i] >> 8);
  }
  const std::u16string text(address);
  const auto bytes = AddressBytes(text.c_str());
  std::copy(bytes.begin(), bytes.end(), record.begin() + 782);
  std::uint16_t channel = 0;
  if (int r = rtFindRfcommChannel(&channel, profile.serviceClass, bytes.data()); r != 0)
    return static_cast<win::DWORD>(r);
  record[790] = static_cast<std::uint8_t>(channel);
  record[791] = static_cast<std::uint8_t>(channel >> 8);
  const std::uint32_t added = RT_AddVirtualPort(record.data());
  if (added != 0 && added != kRxPortExists) return added;
  return kOk;
}

// The selection of a profile: its socket address, or its virtual port (restored selections of
// serial profiles keep none: the stack still has the port).
void Keep(const Profile& profile, const RxSockAddr& socket, const VirtualPortRecord* port) {
  Library& lib = Library::Get();
  kiv::MutexLock lock(lib.selectionLock);
  if (profile.name == u"PAN1") lib.pan = socket;
  else if (profile.name == u"OBEX") lib.obex = socket;
  else if (profile.name == u"HSAG") lib.headset = socket;
  else if (port != nullptr) lib.ports[PortIndex(profile)] = *port;
  lib.selection |= profile.selectionBit;
}

// The record a profile operation acts on: the caller's, or the profile's default for none.
win::DWORD Chosen(const RadioDeviceInfo* info, const Profile& profile, RadioDeviceInfo& chosen) {
  if (info == nullptr) return ReadDefaultDevice(profile, chosen);
  chosen = *info;
  return kOk;
}

win::DWORD Select(const Profile& profile, std::u16string_view address) {
  RxSockAddr socket{};
  VirtualPortRecord port{};
  if (profile.name == u"PAN1") {
    if (!SocketAddress(address, 6, socket)) return kGeneralFailure;
    socket.kind = 5;
    socket.service = profile.serviceClass;
  } else if (profile.name == u"OBEX" || profile.name == u"HSAG") {
    if (const win::DWORD found = ChannelFor(address, profile.serviceClass, socket)) return found;
    socket.kind = 3;
  } else if (const win::DWORD selected = SelectPort(profile, address, port)) {
    return selected;
  }
  Keep(profile, socket, &port);
  return kOk;
}

}  // namespace

win::DWORD RegisterDevice(const RadioDeviceInfo& info) {
  if (!IsAddressText(info.address)) return kInvalidArgument;
  kiv::MutexLock lock(Library::Get().storeLock);
  const win::DWORD registered = store::DeviceNumber().value_or(0);
  win::DWORD number = 1, newCount = 1;
  if (registered != 0) {
    newCount = registered;
    if (store::FindDevice(FieldText(info.address), &number) != kOk) {
      const auto keys = store::DeviceKeys();
      number = registered + 1;
      for (win::DWORD n = 1; n <= registered; ++n) {
        if (!std::binary_search(keys.begin(), keys.end(), n)) {
          number = n;
          break;
        }
      }
      newCount = registered + 1;
    }
  }
  // The record first: the count never names more devices than there are.
  if (const win::DWORD written = store::WriteDevice(number, info)) return written;
  if (newCount != registered) return store::WriteDeviceNumber(newCount);
  return kOk;
}

win::DWORD RestoreSelections() {
  for (const Profile& profile : kProfiles) {
    RadioDeviceInfo device{};
    if (ReadDefaultDevice(profile, device) != kOk) continue;
    const std::u16string_view address = FieldText(device.address);
    RxSockAddr socket{};
    if (profile.name == u"PAN1") {
      if (!SocketAddress(address, 6, socket)) return kGeneralFailure;
      socket.kind = 5;
      socket.service = profile.serviceClass;
    } else if (profile.name == u"OBEX" || profile.name == u"HSAG") {
      win::DWORD channel = 0;
      if (!SocketAddress(address, 1, socket) || store::ReadDefaultChannel(profile, channel) != kOk)
        return kGeneralFailure;
      socket.kind = 3;
      socket.channel = channel;
    }
    Keep(profile, socket, nullptr);
  }
  return kOk;
}

}  // namespace radio

using radio::Library;

extern "C" {

win::DWORD RadioLib_RegisterDeviceInfo(const RadioDeviceInfo* info) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (info == nullptr) return radio::kInvalidArgument;
  return radio::RegisterDevice(*info);
}

win::DWORD RadioLib_SearchDeviceInfo(RadioDeviceInfo* list, win::DWORD* count, const char16_t* key) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (count == nullptr) return radio::kInvalidArgument;
  const std::u16string_view text = radio::TextOf(key);
  const win::DWORD registered = radio::store::DeviceNumber().value_or(0);
  const win::DWORD capacity = *count;
  if (radio::IsAddressText(key)) {
    if (registered == 0) return radio::kNoDevice;
    // A list must hold the device it would receive.
    if (list != nullptr && capacity == 0) return radio::kInvalidArgument;
    *count = 0;
    win::DWORD number = 0;
    if (radio::store::FindDevice(text, &number) != radio::kOk) return radio::kOk;
    *count = 1;
    return list != nullptr ? radio::store::ReadDevice(number, list[0]) : radio::kOk;
  }
  if (text.size() >= radio::kMaxNameUnits) return radio::kInvalidArgument;
  if (!text.empty()) {
    if (registered == 0) return radio::kNoDevice;
    if (list != nullptr && capacity == 0) return radio::kInvalidArgument;
    const win::DWORD visits = list != nullptr ? std::min(capacity, registered) : registered;
    *count = 0;
    const auto keys = radio::store::DeviceKeys();
    for (std::size_t i = 0; i < keys.size() && i < visits; ++i) {
      std::u16string name;
      if (radio::store::ReadDeviceName(keys[i], name) != radio::kOk) return radio::kRegistryRead;
      if (!name.starts_with(text)) continue;
      if (list != nullptr)
        if (const win::DWORD read = radio::store::ReadDevice(keys[i], list[*count])) return read;
      ++*count;
    }
    return radio::kOk;
  }
  if (list == nullptr) {
    *count = registered;
    return radio::kOk;
  }
  if (capacity == 0) return radio::kInvalidArgument;
  const auto keys = radio::store::DeviceKeys();
  const win::DWORD wanted = std::min<win::DWORD>({capacity, registered, static_cast<win::DWORD>(keys.size())});
  *count = 0;
  for (win::DWORD i = 0; i < wanted; ++i) {
    if (const win::DWORD read = radio::store::ReadDevice(keys[i], list[i])) return read;
    ++*count;
  }
  return radio::kOk;
}

win::DWORD RadioLib_DeleteDeviceInfo(const RadioDeviceInfo* info) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if (info == nullptr || !radio::IsAddressText(info->address)) return radio::kInvalidArgument;
  kiv::MutexLock lock(lib.storeLock);
  const win::DWORD registered = radio::store::DeviceNumber().value_or(0);
  if (registered == 0) return radio::kNoDevice;
  win::DWORD number = 0;
  if (const win::DWORD found = radio::store::FindDevice(radio::FieldText(info->address), &number)) return found;
  const std::u16string key = radio::store::DeviceKey(number);
  for (const auto& profile : radio::kProfiles) {
    std::u16string named;
    if (radio::store::ReadDefault(profile, named) == radio::kOk && named == key)
      if (const win::DWORD cleared = radio::store::ClearDefault(profile)) return cleared;
  }
  if (const win::DWORD deleted = radio::store::DeleteDevice(number)) return deleted;
  return radio::store::WriteDeviceNumber(registered - 1);
}

win::DWORD RadioLib_GetDefaultDeviceInfo(RadioDeviceInfo* info, const char16_t* profile) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  const radio::Profile* p = radio::ProfileOf(profile);
  if (info == nullptr || p == nullptr) return radio::kInvalidArgument;
  return radio::ReadDefaultDevice(*p, *info);
}

win::DWORD RadioLib_SetDefaultDevice(const RadioDeviceInfo* info, const char16_t* profile) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  const radio::Profile* p = radio::ProfileOf(profile);
  if (p == nullptr) return radio::kInvalidArgument;
  if (info == nullptr) return radio::store::ClearDefault(*p);
  if (!radio::IsAddressText(info->address)) return radio::kInvalidArgument;
  if (radio::store::DeviceNumber().value_or(0) == 0) return radio::kNoDevice;
  win::DWORD number = 0;
  if (const win::DWORD found = radio::store::FindDevice(radio::FieldText(info->address), &number)) return found;
  std::optional<win::DWORD> channel;
  if (p->name != u"PAN1") {
    RxSockAddr socket{};
    if (const win::DWORD found = radio::ChannelFor(radio::FieldText(info->address), p->serviceClass, socket))
      return found;
    channel = socket.channel;
  }
  return radio::store::WriteDefault(*p, radio::store::DeviceKey(number), channel);
}

win::DWORD RadioLib_SelectDevice(const RadioDeviceInfo* info, const char16_t* profile) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  const radio::Profile* p = radio::ProfileOf(profile);
  if (p == nullptr) return radio::kInvalidArgument;
  if (info != nullptr && !radio::IsAddressText(info->address)) return radio::kInvalidArgument;
  RadioDeviceInfo chosen{};
  if (const win::DWORD read = radio::Chosen(info, *p, chosen)) return read;
  return radio::Select(*p, radio::FieldText(chosen.address));
}

win::DWORD RadioLib_TrustDevice(const RadioDeviceInfo* info, const char16_t* profile) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  const radio::Profile* p = radio::ProfileOf(profile);
  if (p == nullptr) return radio::kInvalidArgument;
  RadioDeviceInfo chosen{};
  if (const win::DWORD read = radio::Chosen(info, *p, chosen)) return read;
  const std::u16string text(radio::FieldText(chosen.address));
  std::uint8_t address[6];
  if (int r = rx_string_to_btaddr(text.c_str(), address); r < 0) return radio::MapStackResult(r);
  rx_secur_unbond(address);
  return radio::MapStackResult(rx_secur_bond(0, address));
}

}  // extern "C"
