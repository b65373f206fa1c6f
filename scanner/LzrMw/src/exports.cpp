// LzrMw's stream-driver entry points, exported under the prefix LSC.
#include "lzrhw/lzrhw.h"
#include "parts.h"
#include "platform/devices/stream_driver.h"
#include "platform/process/module.h"

using kiv::devices::DriverContext;
using win::BOOL;
using win::BYTE;
using win::DWORD;

namespace {

constexpr DriverContext kDevice = 1;
constexpr DriverContext kOpenHandle = 1;

}  // namespace

extern "C" {

DriverContext LSC_Init(win::LPCWSTR, const void*) {
  kiv::lzrmw::CreateDriver();
  const win::HINSTANCE instance = win::GetModuleHandle(u"LzrMw.dll");
  if (!kiv::lzrmw::Start(instance)) {
    kiv::lzrmw::Stop();
    kiv::lzrmw::DestroyDriver();
    return 0;
  }
  return kDevice;
}

BOOL LSC_Deinit(DriverContext) {
  kiv::lzrmw::Log(3);
  kiv::lzrmw::Stop();
  kiv::lzrmw::Log(4);
  kiv::lzrmw::DestroyDriver();
  return win::TRUE;
}

DriverContext LSC_Open(DriverContext, DWORD, DWORD) {
  kiv::lzrmw::Log(5);
  std::uint32_t closed = 0;
  const bool opened = kiv::lzrmw::D().openFlag.compare_exchange_strong(closed, 1);
  kiv::lzrmw::Log(6, opened ? 0 : 1);
  return opened ? kOpenHandle : 0;
}

BOOL LSC_Close(DriverContext) {
  kiv::lzrmw::Log(7);
  kiv::lzrmw::D().openFlag = 0;
  kiv::lzrmw::Log(8);
  return win::TRUE;
}

DWORD LSC_Read(DriverContext, void*, DWORD) { return 0; }
DWORD LSC_Write(DriverContext, const void*, DWORD) { return 0; }
DWORD LSC_Seek(DriverContext, win::LONG, DWORD) { return 0; }

void LSC_PowerDown(DriverContext) { kiv::lzrmw::PowerDown(); }
void LSC_PowerUp(DriverContext) { kiv::lzrmw::PowerUp(); }

BOOL LSC_IOControl(DriverContext, DWORD code, BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD*) {
  kiv::lzrmw::Dispatch(code, in, inSize, out, outSize);
  return win::TRUE;
}

}  // extern "C"
