// Inquiry, the devices it found, names and services of remote devices.
#include <algorithm>
#include <vector>

#include "library.h"
#include "platform/clock/clock.h"

namespace radio {
namespace {

constexpr std::uint32_t kGeneralInquiry = 0x9E8B33;
constexpr std::uint32_t kMaxResponses = 255;
constexpr std::uint32_t kNameRequest = 2;
constexpr std::uint16_t kServiceClassAttribute = 0x0900;
constexpr std::array<std::uint16_t, 8> kServiceSearch{0x1002, 0x1101, 0x1102, 0x1103, 0x1105, 0x1108, 0x1112, 0x1116};
constexpr std::size_t kMaxProfiles = 16;

// A stack socket, closed with the object.
class Socket {
 public:
  Socket() : socket_(rx_socket(1, 1)) {}
  ~Socket() {
    if (socket_ >= 0) rx_close(socket_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  bool ok() const { return socket_ >= 0; }
  int get() const { return socket_; }

 private:
  int socket_;
};

void SetClasses(RadioDeviceInfo& info, const RxRemoteDevice& device) {
  const std::uint8_t* c = device.classOfDevice;
  info.majorClass = c[1] & 0x1F;
  info.minorClass = c[0] >> 2;
  info.serviceClass = (c[1] >> 5) | (static_cast<win::DWORD>(c[2]) << 3);
}

std::u16string_view NameOf(const RxRemoteDevice& device) {
  std::size_t n = 0;
  while (n < std::size(device.name) && device.name[n] != u'\0') ++n;
  return {device.name, n};
}


}  // namespace
}  // namespace radio

using radio::Library;

extern "C" {

win::DWORD RadioLib_Inquiry(win::DWORD* count, win::DWORD timeMs) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if (count == nullptr || timeMs == 0) return radio::kInvalidArgument;
  radio::Socket socket;
  if (!socket.ok()) return radio::kGeneralFailure;
  if (int r = rx_start_inquiry(socket.get(), radio::kGeneralInquiry, timeMs, radio::kMaxResponses, 1); r < 0)
    return radio::MapStackResult(r);
  win::Sleep(timeMs);
  if (int r = rx_cancel_discovery(socket.get()); r < 0) return radio::MapStackResult(r);
  if (int r = rx_get_devices_list(socket.get()); r < 0) return radio::MapStackResult(r);
  win::DWORD found = 0;
  RxRemoteDevice device;
  while (rx_get_next_discovery_result(socket.get(), &device) == 0) ++found;
  lib.inquiryDone = 1;
  *count = found;
  return radio::kOk;
}

win::DWORD RadioLib_GetDeviceInfo(RadioDeviceInfo* list, win::DWORD count) {
  Library& lib = Library::Get();
  if (const win::DWORD check = lib.EntryCheck()) return check;
  if (lib.inquiryDone == 0) return radio::kNoInquiry;
  if (list == nullptr || count == 0) return radio::kInvalidArgument;
  radio::Socket socket;
  if (!socket.ok()) return radio::kGeneralFailure;
  if (int r = rx_get_devices_list(socket.get()); r < 0) return radio::MapStackResult(r);
  for (win::DWORD i = 0; i < count; ++i) {
    RadioDeviceInfo& entry = list[i];
    radio::ResetRecord(entry);
    RxRemoteDevice device{};
    if (int r = rx_get_next_discovery_result(socket.get(), &device); r < 0) {
      entry.status = radio::MapStackResult(r);
      continue;
    }
    const std::u16string address = radio::AddressText(device.address);
    radio::CopyText(entry.address, address);
    radio::SetClasses(entry, device);
    RxRemoteDevice named{};
    if (int r = rx_refresh_remote_device_info(socket.get(), device.address, radio::kNameRequest, &named); r < 0) {
      entry.status = radio::MapStackResult(r);
      radio::CopyText(entry.name, address);
    } else {
      radio::CopyText(entry.name, radio::NameOf(named));
    }
  }
  return radio::kOk;
}

win::DWORD RadioLib_GetDeviceName(RadioDeviceInfo* info, const char16_t* address) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (info == nullptr || !radio::IsAddressText(address)) return radio::kInvalidArgument;
  std::uint8_t bytes[6];
  if (int r = rx_string_to_btaddr(address, bytes); r < 0) return radio::MapStackResult(r);
  if (int r = rx_add_remote_device(bytes); r < 0) return radio::MapStackResult(r);
  radio::Socket socket;
  if (!socket.ok()) return radio::kGeneralFailure;
  RxRemoteDevice device{};
  if (int r = rx_refresh_remote_device_info(socket.get(), bytes, radio::kNameRequest, &device); r < 0)
    return radio::MapStackResult(r);
  radio::ResetRecord(*info);
  radio::CopyText(info->address, radio::AddressText(bytes));
  radio::CopyText(info->name, radio::NameOf(device));
  radio::SetClasses(*info, device);
  return radio::kOk;
}

win::DWORD RadioLib_GetServiceInfo(RadioDeviceInfo* info) {
  if (const win::DWORD check = Library::Get().EntryCheck()) return check;
  if (info == nullptr || !radio::IsAddressText(info->address)) return radio::kInvalidArgument;
  info->profileCount = 0;
  std::fill(std::begin(info->profiles), std::end(info->profiles), 0);
  RxSockAddr address{};
  if (rx_string_to_sockaddr_no_type(info->address, &address, 1) < 0) return radio::kGeneralFailure;
  int handle = -1;
  if (int r = rx_sdp_connect(&address, &handle); r < 0) return radio::MapStackResult(r);

  std::vector<std::uint16_t> searching(radio::kServiceSearch.begin(), radio::kServiceSearch.end());
  std::vector<RxUuid> collected;
  for (std::size_t i = 0; i < searching.size(); ++i) {
    const RxUuid wanted = RxUuidOf(searching[i]);
    int iterator = -1;
    if (int r = rx_sdp_service_search_attribute(handle, &wanted, radio::kServiceClassAttribute, &iterator); r < 0) {
      rx_sdp_close(handle);
      return radio::MapStackResult(r);
    }
    RxSdpRecord record{};
    while (collected.size() < radio::kMaxProfiles && rx_sdp_next(iterator, &record) == 0) {
      for (std::uint32_t c = 0; c < std::min<std::uint32_t>(record.count, std::size(record.classes)); ++c) {
        const RxUuid& found = record.classes[c];
        const bool known = std::any_of(collected.begin(), collected.end(),
                                       [&](const RxUuid& u) { return rx_sdp_is_two_uuid_equal(&u, &found) == 1; });
        if (known || collected.size() >= radio::kMaxProfiles) continue;
        collected.push_back(found);
        // A class found here needs no search of its own later.
        const auto later = std::find(searching.begin() + static_cast<std::ptrdiff_t>(i) + 1, searching.end(),
                                     RxShortOf(found));
        if (later != searching.end()) searching.erase(later);
      }
    }
    if (int r = rx_sdp_delete_iterator(iterator); r < 0) {
      rx_sdp_close(handle);
      return radio::MapStackResult(r);
    }
  }
  info->profileCount = static_cast<win::DWORD>(collected.size());
  for (std::size_t i = 0; i < collected.size(); ++i) info->profiles[i] = RxShortOf(collected[i]);
  return radio::MapStackResult(rx_sdp_close(handle));
}

}  // extern "C"
