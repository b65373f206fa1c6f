// RadioBase, the terminal's Bluetooth base library, as the mobile printer transport calls it:
// start and end the stack, local settings, the pass key, and the selection of a printer, after
// which the serial ports "COM5:" and "COM6:" reach it.
//
// This build stands in for it over the Bluetooth stack stand-in (rtapi/rt_api.h): the printer is
// a device of the stack's radio world offering the serial port profile, and selecting it binds
// both ports to the pty its peer serves. Results: 0 success, non-zero failure with
// BTGetLastError giving the stack's error.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

// The local settings record (224 bytes).
struct BtLocalInfo {
  char16_t name[82];
  char16_t address[18];  // XX:XX:XX:XX:XX:XX
  std::uint32_t deviceMode;
  std::uint32_t majorClass, minorClass, serviceClass;
  std::uint32_t authentication, encryption;  // 1 = on
};
static_assert(sizeof(BtLocalInfo) == 224 && offsetof(BtLocalInfo, authentication) == 216);

// The device selection area (256 bytes): the printer's address text at byte 172; the name the
// device gives is put at byte 0 on success.
inline constexpr std::size_t kBtDeviceAreaSize = 256;
inline constexpr std::size_t kBtDeviceAddressOffset = 172;

extern "C" {

int BTInitialize();
int BTDeInitialize();
// Waits (at most ten seconds) while the stack is being re-initialised.
int BTWaitForBtReady();
int BTGetLocalInfo(void* info);
int BTSetLocalInfo(const void* info);
// The fixed PIN for bonding; never journaled in clear.
int BTSetPassKey(const char16_t* passKey);
// service: null or "BTPORT_SERIAL". Bonds first when authentication is on.
int BTSelectDevice(void* area, const char16_t* service);
win::DWORD BTGetLastError();

}  // extern "C"
