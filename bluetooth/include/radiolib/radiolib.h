// The terminal's Bluetooth library: 44 functions named RadioLib_ and the operation, each
// returning a 32-bit result code (0 success, the codes below otherwise). Two libraries export
// them with these very names and arguments: RadioLib_orig, the library itself, which only the
// wrapper driver "RWD1:" loads, and RadioLib, which applications load and which forwards every
// call to that driver, so that one instance serves every program of the terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/types.h"

// The caller's record of the local device's settings.
struct RadioLocalInfo {
  char16_t name[82];     // at most 81 characters
  char16_t address[18];  // "XX:XX:XX:XX:XX:XX"
  win::DWORD deviceMode;
  win::DWORD majorClass;
  win::DWORD minorClass;
  win::DWORD serviceClass;
  win::DWORD authentication;  // 1: on
  win::DWORD encryption;      // 1: on
};
static_assert(sizeof(RadioLocalInfo) == 224);

// A remote device: found, registered or the default of a profile.
struct RadioDeviceInfo {
  win::DWORD status;  // 0, or in a discovery list the code of the entry's failed lookup
  char16_t name[82];
  char16_t address[18];
  win::DWORD majorClass;
  win::DWORD minorClass;
  win::DWORD serviceClass;
  win::DWORD profileCount;       // at most 16
  std::uint16_t profiles[16];    // 16-bit service-class UUIDs
};
static_assert(sizeof(RadioDeviceInfo) == 252);

namespace radio {

inline constexpr win::DWORD kOk = 0;
inline constexpr win::DWORD kGeneralFailure = 12;
inline constexpr win::DWORD kInvalidArgument = 15;
inline constexpr win::DWORD kPanTimedOut = 24;
inline constexpr win::DWORD kLibraryState = 256;          // not up, already up, or re-initialising
inline constexpr win::DWORD kOtherInstance = 257;         // the stack's UI program or another library runs
inline constexpr win::DWORD kNoInquiry = 258;
inline constexpr win::DWORD kUnusable = 261;              // after a failed stack re-initialisation
inline constexpr win::DWORD kNotSelected = 262;
inline constexpr win::DWORD kNoDriver = 47;               // RadioLib: "RWD1:" cannot be opened
inline constexpr win::DWORD kNotRegistered = 517;
inline constexpr win::DWORD kRegistryOpen = 0x1000200;
inline constexpr win::DWORD kRegistryWrite = 0x1000201;
inline constexpr win::DWORD kRegistryRead = 0x1000202;
inline constexpr win::DWORD kRegistryDelete = 0x1000203;
inline constexpr win::DWORD kNoDevice = 0x1000204;        // no registered device, or no default device
inline constexpr win::DWORD kNoDefault = 0x1000205;       // the profile has no default to clear
inline constexpr win::DWORD kSerialCloseFailed = 0xC0000C;
inline constexpr win::DWORD kSerialNotConnected = 0xC00012;
inline constexpr win::DWORD kSerialTimedOut = 0xC00018;
inline constexpr win::DWORD kSerialOpenFailed = 0xC00022;
inline constexpr win::DWORD kSerialTransferFailed = 0xC00023;
inline constexpr win::DWORD kSerialConnected = 0xC00047;
inline constexpr win::DWORD kPanNotConnected = 0x600012;
inline constexpr win::DWORD kPanFailed = 0x600022;
inline constexpr win::DWORD kPanConnected = 0x600047;

// GetLibraryStatus.
inline constexpr win::DWORD kStatusDown = 0;
inline constexpr win::DWORD kStatusUp = 1;
inline constexpr win::DWORD kStatusReinitialising = 2;
inline constexpr win::DWORD kStatusUnusable = 4;

}  // namespace radio

extern "C" {

win::DWORD RadioLib_Initialize();
win::DWORD RadioLib_DeInitialize();
win::DWORD RadioLib_GetLibraryStatus(win::DWORD* status);
win::DWORD RadioLib_GetLocalInfo(RadioLocalInfo* info);
win::DWORD RadioLib_SetLocalInfo(const RadioLocalInfo* info);
win::DWORD RadioLib_Inquiry(win::DWORD* count, win::DWORD timeMs);
win::DWORD RadioLib_GetDeviceInfo(RadioDeviceInfo* list, win::DWORD count);
win::DWORD RadioLib_GetDeviceName(RadioDeviceInfo* info, const char16_t* address);
win::DWORD RadioLib_GetServiceInfo(RadioDeviceInfo* info);
win::DWORD RadioLib_SelectDevice(const RadioDeviceInfo* info, const char16_t* profile);
win::DWORD RadioLib_SetPassKey(const char16_t* passKey);
win::DWORD RadioLib_TrustDevice(const RadioDeviceInfo* info, const char16_t* profile);
win::DWORD RadioLib_GetWakeOnStatus(win::DWORD* wake);
win::DWORD RadioLib_SetWakeOnStatus(win::DWORD wake);
win::DWORD RadioLib_GetConnectionStatus(win::DWORD* status);
win::DWORD RadioLib_GetConnectionParameter(win::DWORD* pageScanRepMode, win::DWORD* interlaced);
win::DWORD RadioLib_SetConnectionParameter(win::DWORD pageScanRepMode, win::DWORD interlaced);
win::DWORD RadioLib_GetAFHStatus(win::DWORD* status, std::uint8_t* map);
win::DWORD RadioLib_SetAFHStatus(win::DWORD mode, const std::uint8_t* map);
win::DWORD RadioLib_RegisterLocalInfo();
win::DWORD RadioLib_RegisterDeviceInfo(const RadioDeviceInfo* info);
win::DWORD RadioLib_SearchDeviceInfo(RadioDeviceInfo* list, win::DWORD* count, const char16_t* key);
win::DWORD RadioLib_DeleteDeviceInfo(const RadioDeviceInfo* info);
win::DWORD RadioLib_GetDefaultDeviceInfo(RadioDeviceInfo* info, const char16_t* profile);
win::DWORD RadioLib_SetDefaultDevice(const RadioDeviceInfo* info, const char16_t* profile);
win::DWORD RadioLib_ConnectSerial(win::DWORD port, win::DWORD timeoutMs, win::DWORD readTimeoutMs);
win::DWORD RadioLib_SendSerialData(const std::uint8_t* data, win::DWORD length, win::DWORD* written);
win::DWORD RadioLib_ReceiveSerialData(std::uint8_t* buffer, win::DWORD length, win::DWORD* read);
win::DWORD RadioLib_DisconnectSerial();
win::DWORD RadioLib_GetPANStatus(win::DWORD* on);
win::DWORD RadioLib_SetPANStatus(win::DWORD on);
win::DWORD RadioLib_ConnectPAN(win::DWORD timeoutMs);
win::DWORD RadioLib_DisconnectPAN();
win::DWORD RadioLib_ConnectHeadset();
win::DWORD RadioLib_DisconnectHeadset();
win::DWORD RadioLib_GetSoundPath(win::DWORD* path);
win::DWORD RadioLib_SetSoundPath(win::DWORD path);
win::DWORD RadioLib_GetHeadsetGain(win::DWORD* speaker, win::DWORD* microphone);
win::DWORD RadioLib_SetHeadsetGain(win::DWORD speaker, win::DWORD microphone);
win::DWORD RadioLib_GetHeadsetServerStatus(win::DWORD* on);
win::DWORD RadioLib_SetHeadsetServerStatus(win::DWORD on);
win::DWORD RadioLib_GetOBEXFolder(char16_t* buffer, win::DWORD length);
win::DWORD RadioLib_SetOBEXFolder(const char16_t* folder);
win::DWORD RadioLib_SendOBEXFile(const char16_t* file, win::DWORD type);

}  // extern "C"
