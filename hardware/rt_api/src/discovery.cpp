// Inquiry, name requests, address texts and SDP over the world's devices.
#include <cstring>
#include <string>

#include "platform/clock/clock.h"
#include "stack.h"

namespace kiv::rtapi {
namespace {

Address AddressOf(const std::uint8_t* bytes) {
  Address address{};
  std::memcpy(address.data(), bytes, 6);
  return address;
}

std::string Text(const Address& address) { return Utf8(AddressText(address)); }


}  // namespace
}  // namespace kiv::rtapi

using namespace kiv::rtapi;

extern "C" {

// Opens a handle that carries a blank inquiry. The call is journaled before the state is checked,
// so one refused with kRxErrNotReady still shows.
int rx_socket(int family, int type) {
  Record("rx_socket(" + std::to_string(family) + ", " + std::to_string(type) + ")");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  if (!s.started) return kRxErrNotReady;
  const int socket = s.NewHandle();
  s.sockets[socket] = Inquiry{};
  return socket;
}

int rx_close(int socket) {
  Record("rx_close()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  return s.sockets.erase(socket) == 1 ? 0 : kRxErrBadArgument;
}

// Only notes the start time and the requested length; nothing runs in the background, and which
// devices answered is worked out in rx_cancel_discovery. Starting again on the same socket drops
// its list and position.
int rx_start_inquiry(int socket, std::uint32_t accessCode, std::uint32_t timeMs, std::uint32_t maxResponses,
                     std::uint32_t) {
  Record("rx_start_inquiry(" + Hex(accessCode) + ", " + std::to_string(timeMs) + ", " + std::to_string(maxResponses) +
         ")");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.sockets.find(socket);
  if (it == s.sockets.end()) return kRxErrBadArgument;
  it->second = Inquiry{true, kiv::clock::NowMs(), timeMs, 0, {}, 0};
  return 0;
}

int rx_cancel_discovery(int socket) {
  Record("rx_cancel_discovery()");
  const World world = LoadWorld();
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.sockets.find(socket);
  if (it == s.sockets.end()) return kRxErrBadArgument;
  Inquiry& inquiry = it->second;
  // Without a running inquiry this succeeds and leaves the known devices alone, so a second cancel
  // does not work them out again.
  if (!inquiry.started || inquiry.stopMs != 0) return 0;
  inquiry.stopMs = kiv::clock::NowMs();
  // The devices that answered while it ran become the stack's known devices.
  const std::uint64_t window = std::min<std::uint64_t>(inquiry.stopMs - inquiry.startMs, inquiry.timeMs);
  // The window is the shorter of the time run and the time asked for: with 5000 asked and a cancel
  // after 2000, a device with inquiryMs 1500 becomes known and one with 3000 does not. The list is
  // replaced for the whole stack, not just this socket.
  s.known.clear();
  for (const auto& device : world.devices)
    if (device.inquiryMs <= window) s.known.push_back(device.address);
  return 0;
}

int rx_get_devices_list(int socket) {
  Record("rx_get_devices_list()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.sockets.find(socket);
  if (it == s.sockets.end()) return kRxErrBadArgument;
  // A copy, so a later cancel on another socket does not disturb a walk in progress; calling again
  // starts over from the first device. Before a cancel it holds whatever the previous inquiry
  // left.
  it->second.list = s.known;
  it->second.next = 0;
  return 0;
}

int rx_get_next_discovery_result(int socket, RxRemoteDevice* device) {
  Record("rx_get_next_discovery_result()");
  if (device == nullptr) return kRxErrBadArgument;
  const World world = LoadWorld();
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.sockets.find(socket);
  if (it == s.sockets.end()) return kRxErrBadArgument;
  Inquiry& inquiry = it->second;
  if (inquiry.next >= inquiry.list.size()) return kRxErrNoMoreResults;
  // The position moves on before the device is checked, so after kRxErrNoDevice the caller can ask
  // again and get the next one. The world was read afresh above, so the record shows the device as
  // it is now.
  const WorldDevice* found = world.Find(inquiry.list[inquiry.next++]);
  if (found == nullptr) return kRxErrNoDevice;  // it left the world meanwhile
  *device = RecordOf(*found);
  return 0;
}

int rx_refresh_remote_device_info(int socket, const std::uint8_t address[6], std::uint32_t what,
                                  RxRemoteDevice* device) {
  // Checked ahead of the journal entry because its text reads the address; a call with a null
  // pointer is therefore not journaled.
  if (address == nullptr || device == nullptr) return kRxErrBadArgument;
  Record("rx_refresh_remote_device_info(" + Text(AddressOf(address)) + ", " + std::to_string(what) + ")");
  const World world = LoadWorld();
  {
    Stack& s = Stack::Get();
    std::lock_guard lock(s.mutex);
    if (s.sockets.count(socket) == 0) return kRxErrBadArgument;
  }
  const WorldDevice* found = world.Find(AddressOf(address));
  if (found == nullptr || !found->nameLookup) return kRxErrNoDevice;
  *device = RecordOf(*found);
  return 0;
}

int rx_add_remote_device(const std::uint8_t address[6]) {
  if (address == nullptr) return kRxErrBadArgument;
  Record("rx_add_remote_device(" + Text(AddressOf(address)) + ")");
  return 0;
}

// Writes the address only when the text parses; on failure the caller's six bytes are untouched. A
// null text is journaled as an empty one.
int rx_string_to_btaddr(const char16_t* text, std::uint8_t address[6]) {
  Record("rx_string_to_btaddr(" + (text == nullptr ? std::string() : Utf8(text)) + ")");
  if (text == nullptr || address == nullptr) return kRxErrBadArgument;
  const auto parsed = ParseAddress(text);
  if (!parsed) return kRxErrBadArgument;
  std::memcpy(address, parsed->data(), 6);
  return 0;
}

int rx_string_to_sockaddr_no_type(const char16_t* text, RxSockAddr* address, std::uint32_t kind) {
  Record("rx_string_to_sockaddr_no_type(" + (text == nullptr ? std::string() : Utf8(text)) + ", " +
         std::to_string(kind) + ")");
  if (text == nullptr || address == nullptr) return kRxErrBadArgument;
  const auto parsed = ParseAddress(text);
  if (!parsed) return kRxErrBadArgument;
  *address = RxSockAddr{};
  address->kind = kind;
  std::memcpy(address->address, parsed->data(), 6);
  return 0;
}

int rx_sdp_connect(const RxSockAddr* address, int* handle) {
  if (address == nullptr || handle == nullptr) return kRxErrBadArgument;
  Record("rx_sdp_connect(" + Text(AddressOf(address->address)) + ")");
  const World world = LoadWorld();
  if (world.Find(AddressOf(address->address)) == nullptr) return kRxErrNoDevice;
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  if (!s.started) return kRxErrNotReady;
  *handle = s.NewHandle();
  // The address is kept, not the device: the world loaded here ends with this call, and a later
  // search looks the device up again.
  s.sdpHandles[*handle] = AddressOf(address->address);
  return 0;
}

int rx_sdp_close(int handle) {
  Record("rx_sdp_close()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  return s.sdpHandles.erase(handle) == 1 ? 0 : kRxErrBadArgument;
}

int rx_sdp_service_search_attribute(int handle, const RxUuid* uuid, std::uint16_t attribute, int* iterator) {
  if (uuid == nullptr || iterator == nullptr) return kRxErrBadArgument;
  Record("rx_sdp_service_search_attribute(" + Hex(RxShortOf(*uuid)) + ", " + Hex(attribute) + ")");
  const World world = LoadWorld();
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.sdpHandles.find(handle);
  if (it == s.sdpHandles.end()) return kRxErrBadArgument;
  const WorldDevice* device = world.Find(it->second);
  if (device == nullptr) return kRxErrNoDevice;
  // One record per service of that class; each lists its class.
  std::vector<RxSdpRecord> records;
  for (const auto& service : device->services) {
    const RxUuid offered = RxUuidOf(service.uuid);
    // The full 16 bytes must agree, so a UUID with another base does not match even if its short
    // form does. Class 0x1101 is compared as 00 00 11 01 followed by the rest of the base.
    if (std::memcmp(offered.bytes, uuid->bytes, 16) != 0) continue;
    RxSdpRecord record{};
    record.count = 1;
    record.classes[0] = offered;
    records.push_back(record);
  }
  *iterator = s.NewHandle();
  // No match is still a success: the iterator then holds no records and the first rx_sdp_next
  // gives kRxErrNoMoreResults.
  s.sdpIterators[*iterator] = std::move(records);
  s.sdpNext[*iterator] = 0;
  return 0;
}

// Works from the records copied at search time, so a world changed since then does not affect it.
// At the end the position stays put, and asking again gives kRxErrNoMoreResults again.
int rx_sdp_next(int iterator, RxSdpRecord* record) {
  Record("rx_sdp_next()");
  if (record == nullptr) return kRxErrBadArgument;
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  const auto it = s.sdpIterators.find(iterator);
  if (it == s.sdpIterators.end()) return kRxErrBadArgument;
  std::size_t& next = s.sdpNext[iterator];
  if (next >= it->second.size()) return kRxErrNoMoreResults;
  *record = it->second[next++];
  return 0;
}

int rx_sdp_delete_iterator(int iterator) {
  Record("rx_sdp_delete_iterator()");
  Stack& s = Stack::Get();
  std::lock_guard lock(s.mutex);
  // The position goes with the records; the result follows the records, so a second delete gives
  // kRxErrBadArgument.
  s.sdpNext.erase(iterator);
  return s.sdpIterators.erase(iterator) == 1 ? 0 : kRxErrBadArgument;
}

// Two null pointers count as unequal, and the call is not journaled.
int rx_sdp_is_two_uuid_equal(const RxUuid* a, const RxUuid* b) {
  return a != nullptr && b != nullptr && std::memcmp(a->bytes, b->bytes, 16) == 0 ? 1 : 0;
}

int rx_sdp_find_rfcomm_channel(const RxSockAddr* address, std::uint16_t service, std::uint32_t* channel) {
  if (address == nullptr || channel == nullptr) return kRxErrBadArgument;
  Record("rx_sdp_find_rfcomm_channel(" + Text(AddressOf(address->address)) + ", " + Hex(service) + ")");
  const World world = LoadWorld();
  const WorldDevice* device = world.Find(AddressOf(address->address));
  if (device == nullptr) return kRxErrNoDevice;
  const Service* found = device->Find(service);
  // A service with channel 0 has no RFCOMM channel to give and is treated like a missing one; the
  // caller's variable is left alone.
  if (found == nullptr || found->channel == 0) return kRxErrNoService;
  *channel = found->channel;
  return 0;
}

}  // extern "C"
