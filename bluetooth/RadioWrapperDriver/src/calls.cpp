// Each operation's call of the Bluetooth library, with its resolved arguments.
#include "radiolib/radiolib.h"
#include "request.h"

namespace radio::driver {

using radio::ops::Operation;

win::DWORD Call(const Operation& op, const Arguments& a) {
  const auto& v = a.values;
  auto dw = [&](std::size_t i) { return static_cast<win::DWORD*>(a.pointers[i]); };
  auto text = [&](std::size_t i) { return static_cast<const char16_t*>(a.pointers[i]); };
  auto device = [&](std::size_t i) { return static_cast<RadioDeviceInfo*>(a.pointers[i]); };
  auto bytes = [&](std::size_t i) { return static_cast<std::uint8_t*>(a.pointers[i]); };
  switch (op.n) {
    case 1: return RadioLib_Initialize();
    case 2: return RadioLib_DeInitialize();
    case 3: return RadioLib_GetLibraryStatus(dw(0));
    case 4: return RadioLib_GetLocalInfo(static_cast<RadioLocalInfo*>(a.pointers[0]));
    case 5: return RadioLib_SetLocalInfo(static_cast<const RadioLocalInfo*>(a.pointers[0]));
    case 6: return RadioLib_Inquiry(dw(0), v[1]);
    case 7: return RadioLib_GetDeviceInfo(device(0), v[1]);
    case 8: return RadioLib_GetDeviceName(device(0), text(1));
    case 9: return RadioLib_GetServiceInfo(device(0));
    case 10: return RadioLib_SelectDevice(device(0), text(1));
    case 11: return RadioLib_SetPassKey(text(0));
    case 12: return RadioLib_TrustDevice(device(0), text(1));
    case 13: return RadioLib_GetWakeOnStatus(dw(0));
    case 14: return RadioLib_SetWakeOnStatus(v[0]);
    case 15: return RadioLib_GetConnectionStatus(dw(0));
    case 16: return RadioLib_GetConnectionParameter(dw(0), dw(1));
    case 17: return RadioLib_SetConnectionParameter(v[0], v[1]);
    case 18: return RadioLib_GetAFHStatus(dw(0), bytes(1));
    case 19: return RadioLib_SetAFHStatus(v[0], bytes(1));
    case 20: return RadioLib_RegisterLocalInfo();
    case 21: return RadioLib_RegisterDeviceInfo(device(0));
    case 22: return RadioLib_SearchDeviceInfo(device(0), dw(1), text(2));
    case 23: return RadioLib_DeleteDeviceInfo(device(0));
    case 24: return RadioLib_GetDefaultDeviceInfo(device(0), text(1));
    case 25: return RadioLib_SetDefaultDevice(device(0), text(1));
    case 26: return RadioLib_ConnectSerial(v[0], v[1], v[2]);
    case 27: return RadioLib_SendSerialData(bytes(0), v[1], dw(2));
    case 28: return RadioLib_ReceiveSerialData(bytes(0), v[1], dw(2));
    case 29: return RadioLib_DisconnectSerial();
    case 30: return RadioLib_GetPANStatus(dw(0));
    case 31: return RadioLib_SetPANStatus(v[0]);
    case 32: return RadioLib_ConnectPAN(v[0]);
    case 33: return RadioLib_DisconnectPAN();
    case 34: return RadioLib_ConnectHeadset();
    case 35: return RadioLib_DisconnectHeadset();
    case 36: return RadioLib_GetSoundPath(dw(0));
    case 37: return RadioLib_SetSoundPath(v[0]);
    case 38: return RadioLib_GetHeadsetGain(dw(0), dw(1));
    case 39: return RadioLib_SetHeadsetGain(v[0], v[1]);
    case 40: return RadioLib_GetHeadsetServerStatus(dw(0));
    case 41: return RadioLib_SetHeadsetServerStatus(v[0]);
    case 42: return RadioLib_GetOBEXFolder(static_cast<char16_t*>(a.pointers[0]), v[1]);
    case 43: return RadioLib_SetOBEXFolder(text(0));
    case 44: return RadioLib_SendOBEXFile(text(0), v[1]);
    default: return radio::ops::kUnknownCode;
  }
}

}  // namespace radio::driver
