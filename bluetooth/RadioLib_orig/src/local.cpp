// The local device's settings, the pass key, wake-on, connection parameters and AFH.
#include <algorithm>
#include <bit>
#include <string>

#include "library.h"
#include "platform/codepage/codepage.h"
#include "platform/registry/registry_key.h"
#include "store.h"

namespace radio {
namespace {

using Key = kiv::registry::OwnedKey;

constexpr char16_t kHci[] = u"SOFTWARE\\RXBT\\HCI";
constexpr char16_t kHci12[] = u"Software\\RXBT\\HCI_SUPPORT_1_2";
constexpr win::DWORD kPassKeyBit = 0x8;
constexpr std::size_t kMaxPassKey = 16;
constexpr std::array<std::uint8_t, 10> kAllChannels{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

win::DWORD GetLocal(RadioLocalInfo& info) {
  std::uint8_t address[6] = {};
  if (int r = RTSettings_GetDeviceAddress(address); r < 0) return MapStackResult(r);
  CopyText(info.address, AddressText(address));
  char name[256] = {};
  if (int r = RTSettings_GetDeviceName(name, sizeof name); r < 0) return MapStackResult(r);
  CopyText(info.name, kiv::codepage::AnsiToUtf16(name));
  win::DWORD mode = 0;
  if (int r = RTSettings_GetDiscoverability(&mode); r < 0) return MapStackResult(r);
  info.deviceMode = mode & ~kPassKeyBit;
  if (int r = RTSettings_GetDeviceType(&info.serviceClass, &info.majorClass, &info.minorClass); r < 0)
    return MapStackResult(r);
  std::uint32_t action = 0;
  if (int r = rx_secur_get_action_at_connect(1, 0, &action, 3); r < 0) return MapStackResult(r);
  info.authentication = action & 1;
  info.encryption = (action >> 1) & 1;
  return kOk;
}

win::DWORD ReadHciWord(const char16_t* name, win::DWORD* value) {
  const Key key = Key::Open(win::HKEY_CURRENT_USER, kHci, win::KEY_READ);
  if (!key) return kRegistryOpen;
  const auto stored = key.Dword(name);
  if (!stored) return kRegistryRead;
  *value = *stored;
  return kOk;
}

int ChannelsOn(const std::uint8_t* map) {
  int n = std::popcount(static_cast<unsigned>(map[0] & 0x7F));
  for (int i = 1; i < 10; ++i) n += std::popcount(static_cast<unsigned>(map[i]));
  return n;
}

}  // namespace

win::DWORD SetLocalInfoUnchecked(const RadioLocalInfo& info) {
  const std::u16string_view name = FieldText(info.name);
  if (name.size() >= std::size(info.name)) return kInvalidArgument;
  if (int r = RTSettings_SetDeviceName(kiv::codepage::Utf16ToAnsi(name).c_str()); r < 0) return MapStackResult(r);
  if (int r = RTSettings_SetDiscoverability(info.deviceMode); r < 0) return MapStackResult(r);
  if (int r = RTSettings_SetDeviceType(info.serviceClass, info.majorClass, info.minorClass); r < 0)
    return MapStackResult(r);
  std::uint32_t action = 0;
  if (int r = rx_secur_get_action_at_connect(1, 0, &action, 3); r < 0) return MapStackResult(r);
  action &= ~3u;
  if (info.authentication == 1 && info.encryption == 1) action |= 3;
  else if (info.authentication == 1) action |= 1;
  if (int r = rx_secur_set_action_at_connect(1, 0, action, 3); r < 0) return MapStackResult(r);
  return kOk;
}

}  // namespace radio

using radio::Library;

extern "C" {

win::DWORD RadioLib_GetLocalInfo(RadioLocalInfo* info) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (info == nullptr) return radio::kInvalidArgument;
  return radio::GetLocal(*info);
}

win::DWORD RadioLib_SetLocalInfo(const RadioLocalInfo* info) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (info == nullptr) return radio::kInvalidArgument;
  return radio::SetLocalInfoUnchecked(*info);
}

win::DWORD RadioLib_RegisterLocalInfo() {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  RadioLocalInfo info{};
  if (const win::DWORD got = radio::GetLocal(info); got != radio::kOk) return got;
  return radio::store::WriteLocalInfo(info);
}

win::DWORD RadioLib_SetPassKey(const char16_t* passKey) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  std::size_t length = 0;
  if (passKey != nullptr) {
    while (passKey[length] != u'\0') {
      if (length == radio::kMaxPassKey || passKey[length] >= 128) return radio::kInvalidArgument;
      ++length;
    }
  }
  win::DWORD mode = 0;
  if (int r = RTSettings_GetDiscoverability(&mode); r < 0) return radio::MapStackResult(r);
  mode = length > 0 ? mode | radio::kPassKeyBit : mode & ~radio::kPassKeyBit;
  if (int r = RTSettings_SetDiscoverability(mode); r < 0) return radio::MapStackResult(r);
  if (int r = rx_set_fixed_pin(length > 0 ? passKey : u""); r < 0) return radio::MapStackResult(r);
  return radio::kOk;
}

win::DWORD RadioLib_GetWakeOnStatus(win::DWORD* wake) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (wake == nullptr) return radio::kInvalidArgument;
  return static_cast<win::DWORD>(RTSettings_GetRadioWakeup(wake));
}

win::DWORD RadioLib_SetWakeOnStatus(win::DWORD wake) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (wake > 1) return radio::kInvalidArgument;
  return static_cast<win::DWORD>(RTSettings_SetRadioWakeup(wake));
}

win::DWORD RadioLib_GetConnectionParameter(win::DWORD* pageScanRepMode, win::DWORD* interlaced) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (pageScanRepMode == nullptr || interlaced == nullptr) return radio::kInvalidArgument;
  if (const win::DWORD read = radio::ReadHciWord(u"DEFAULT_PAGE_SCAN_REP_MODE", pageScanRepMode)) return read;
  std::uint32_t inquiry = 0, page = 0;
  if (int r = rx_read_inquiry_scan_type(&inquiry); r < 0) return radio::MapStackResult(r);
  if (int r = rx_read_page_scan_type(&page); r < 0) return radio::MapStackResult(r);
  *interlaced = inquiry == 1 && page == 1 ? 1 : 0;
  return radio::kOk;
}

win::DWORD RadioLib_SetConnectionParameter(win::DWORD pageScanRepMode, win::DWORD interlaced) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  win::LONG result = win::ERROR_SUCCESS;
  const radio::Key key = radio::Key::Create(win::HKEY_CURRENT_USER, radio::kHci, &result);
  if (!key) return radio::kRegistryOpen;
  if (key.SetDword(u"DEFAULT_PAGE_SCAN_REP_MODE", pageScanRepMode) != win::ERROR_SUCCESS) return radio::kRegistryWrite;
  const std::uint32_t type = interlaced == 1 ? 1 : 0;
  if (int r = rx_write_inquiry_scan_type(type); r < 0) return radio::MapStackResult(r);
  if (int r = rx_write_page_scan_type(type); r < 0) return radio::MapStackResult(r);
  return radio::kOk;
}

win::DWORD RadioLib_GetAFHStatus(win::DWORD* status, std::uint8_t* map) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (status == nullptr || map == nullptr) return radio::kInvalidArgument;
  std::uint32_t mode = 0;
  if (int r = rx_read_afh_channel_assessment_mode(&mode); r < 0) return radio::MapStackResult(r);
  if (mode == 0) {
    *status = 0;
    return radio::kOk;
  }
  const radio::Key key = radio::Key::Open(win::HKEY_CURRENT_USER, radio::kHci12, win::KEY_READ);
  if (!key) return radio::kRegistryOpen;
  const auto stored = key.Binary(u"HCI_AFH_HOST_CHANNEL_CLASSIFICATION");
  if (!stored || stored->size() != radio::kAllChannels.size()) return radio::kRegistryRead;
  if (std::equal(stored->begin(), stored->end(), radio::kAllChannels.begin())) {
    *status = 1;
  } else {
    *status = 2;
    std::copy(stored->begin(), stored->end(), map);
  }
  return radio::kOk;
}

win::DWORD RadioLib_SetAFHStatus(win::DWORD mode, const std::uint8_t* map) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  std::array<std::uint8_t, 10> chosen = radio::kAllChannels;
  switch (mode) {
    case 0: {
      const int r = rx_write_afh_channel_assessment_mode(0);
      return r < 0 ? radio::MapStackResult(r) : radio::kOk;
    }
    case 1: break;
    case 2:
      if (map == nullptr || (map[0] & 0x80) != 0 || radio::ChannelsOn(map) < 20) return radio::kInvalidArgument;
      std::copy_n(map, chosen.size(), chosen.begin());
      break;
    default: return radio::kInvalidArgument;
  }
  if (int r = rx_write_afh_channel_assessment_mode(1); r < 0) return radio::MapStackResult(r);
  // The stack takes the map in the other order: channels 0-7 first.
  std::reverse(chosen.begin(), chosen.end());
  if (int r = rx_set_afh_host_channel_classification(chosen.data()); r < 0) return radio::MapStackResult(r);
  return radio::kOk;
}

}  // extern "C"
