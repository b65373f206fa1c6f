/*
 * Turns the BT calls into calls of the Bluetooth stack, reducing each stack result to 0 or 1 and
 * keeping the code for BTGetLastError. Selecting a printer reads its address from the caller's
 * area, finds its serial channel, bonds if authentication is on, adds COM6 and binds COM5 to the
 * same node. Authentication comes from BTSetLocalInfo, so that call must precede the selection it
 * is to affect. The last error and the two security flags are atomics that the entries share.
 */
#include "radiobase/radiobase.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/clock/clock.h"
#include "platform/devices/serial_ports.h"
#include "rtapi/rt_api.h"
#include "rtapi/world.h"

namespace {

constexpr std::uint16_t kSerialPortProfile = 0x1101;
constexpr std::uint32_t kReadyWaitMs = 10000;
// Virtual port record fields (rt_api.h).
constexpr std::size_t kPortTypeAt = 0, kPortNameAt = 12, kPortAddressAt = 782, kPortChannelAt = 790;
constexpr std::uint32_t kPortTypeCom6 = 6;

std::atomic<win::DWORD> g_lastError{0};
std::atomic<std::uint32_t> g_authentication{0}, g_encryption{0};

// 0 for success; else remembers the stack's error and returns 1.
int Result(int stackResult) {
  // A success leaves the last error as it was, so BTGetLastError has a meaning only after a
  // non-zero result.
  if (stackResult == 0) return 0;
  g_lastError = static_cast<win::DWORD>(stackResult);
  return 1;
}

std::u16string Widen(const char* text) { return std::u16string(text, text + std::strlen(text)); }

template <std::size_t N>
void CopyText(char16_t (&field)[N], std::u16string_view text) {
  // Clearing the whole field first keeps stale characters out of the record; the N - 1 limit keeps
  // the last unit as terminator.
  std::fill(field, field + N, u'\0');
  std::copy_n(text.begin(), std::min(text.size(), N - 1), field);
}

}  // namespace

extern "C" {

int BTInitialize() { return Result(rx_sdk_init()); }

int BTDeInitialize() { return Result(rx_sdk_deinit()); }

int BTWaitForBtReady() {
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(kReadyWaitMs);
  // The word is looked at before the clock, so a stack that is ready returns at once; at 100 ms a
  // turn the limit allows about 100 looks.
  while (kiv::rtapi::ReinitWord() == 1) {
    if (kiv::clock::NowMs() >= deadline) return Result(kRxErrNotReady);
    win::Sleep(100);
  }
  return 0;
}

int BTGetLocalInfo(void* out) {
  if (out == nullptr) return Result(kRxErrBadArgument);
  // Filled locally and copied out at the end, so a failing query leaves the caller's record
  // untouched.
  BtLocalInfo info{};
  char name[82] = {};
  std::uint8_t address[6] = {};
  std::uint32_t mode = 0;
  if (const int r = RTSettings_GetDeviceName(name, sizeof name)) return Result(r);
  if (const int r = RTSettings_GetDeviceAddress(address)) return Result(r);
  if (const int r = RTSettings_GetDiscoverability(&mode)) return Result(r);
  if (const int r = RTSettings_GetDeviceType(&info.serviceClass, &info.majorClass, &info.minorClass)) return Result(r);
  CopyText(info.name, Widen(name));
  // Six pairs of digits and five colons make 17 characters, and the terminator fills the 18th.
  char text[18];
  std::snprintf(text, sizeof text, "%.2X:%.2X:%.2X:%.2X:%.2X:%.2X", address[0], address[1], address[2], address[3],
                address[4], address[5]);
  CopyText(info.address, Widen(text));
  // Bit 3 is taken out of the reported mode: 0x9 is given as 0x1.
  info.deviceMode = mode & ~0x8u;
  info.authentication = g_authentication;
  info.encryption = g_encryption;
  std::memcpy(out, &info, sizeof info);
  return 0;
}

int BTSetLocalInfo(const void* in) {
  if (in == nullptr) return Result(kRxErrBadArgument);
  BtLocalInfo info;
  std::memcpy(&info, in, sizeof info);
  // The stack call comes first: if it fails, both flags keep their former values.
  if (const int r = RTSettings_SetDeviceType(info.serviceClass, info.majorClass, info.minorClass)) return Result(r);
  g_authentication = info.authentication != 0 ? 1 : 0;
  g_encryption = info.encryption != 0 ? 1 : 0;
  return 0;
}

int BTSetPassKey(const char16_t* passKey) { return Result(rx_set_fixed_pin(passKey)); }

int BTSelectDevice(void* area, const char16_t* service) {
  if (area == nullptr || (service != nullptr && std::u16string_view(service) != u"BTPORT_SERIAL"))
    return Result(kRxErrBadArgument);
  auto* bytes = static_cast<std::uint8_t*>(area);
  char16_t text[18] = {};
  // Copies 17 characters, bytes 172 to 205 of the area; the 18th stays zero, so the text ends even
  // if the area holds no terminator.
  std::memcpy(text, bytes + kBtDeviceAddressOffset, sizeof text - sizeof(char16_t));
  std::uint8_t address[6] = {};
  if (const int r = rx_string_to_btaddr(text, address)) return Result(r);
  std::uint16_t channel = 0;
  // The channel is looked up for this device, and a device without the profile fails here, before
  // bonding or any change to the ports.
  if (const int r = rtFindRfcommChannel(&channel, kSerialPortProfile, address)) return Result(r);
  if (g_authentication != 0)
    if (const int r = rx_secur_bond(0, address)) return Result(r);

  std::uint8_t record[kRxVirtualPortRecordSize] = {};
  record[kPortTypeAt] = kPortTypeCom6;
  const char16_t name[] = u"COM6:";
  // sizeof takes the terminator along: six units, 12 bytes.
  std::memcpy(record + kPortNameAt, name, sizeof name);
  std::memcpy(record + kPortAddressAt, address, sizeof address);
  // The channel is stored low byte first: channel 5 gives 5, 0.
  record[kPortChannelAt] = static_cast<std::uint8_t>(channel);
  record[kPortChannelAt + 1] = static_cast<std::uint8_t>(channel >> 8);
  const std::uint32_t added = RT_AddVirtualPort(record);
  // kRxPortExists passes too, so selecting again does not fail because COM6 is already there.
  if (added != 0 && added != kRxPortExists) return Result(static_cast<int>(added));
  // The older models reach the printer through COM5: the same link under the other name.
  const auto node = kiv::serial::PortNode(u"COM6");
  if (!node || !kiv::serial::BindPort(u"COM5", *node)) return Result(kRxErrNotReady);
  kiv::serial::SetPeerAnswer(u"COM5", kiv::serial::PeerAnswer::Open);
  return 0;
}

win::DWORD BTGetLastError() { return g_lastError; }

}  // extern "C"
