// RadioWrapperDriver: the stream driver "RWD1:" that holds the terminal's one Bluetooth library
// for every program and turns each control request into one call of it, one call at a time.
#include <cstring>
#include <mutex>
#include <string>

#include "platform/base/lasterror.h"
#include "platform/devices/stream_driver.h"
#include "platform/process/debug_output.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "radiolib/operations.h"
#include "radiolib/radiolib.h"
#include "request.h"

namespace radio::driver {
namespace {

enum class InitState { NotInitializedYet = 0, Initialized = 1, FakeDeinit = 2 };

constexpr std::array<const char*, 3> kStateNames{"\tINIT_STATE_NOT_INITIALIZED_YET", "\tINIT_STATE_INITIALIZED",
                                                 "\tINIT_STATE_FAKE_DEINIT"};
constexpr win::DWORD kInitialize = radio::ops::ControlCode(1);
constexpr win::DWORD kDeinitialize = radio::ops::ControlCode(2);
constexpr kiv::devices::DriverContext kContext = 1;

struct Driver {
  std::mutex section;  // every request of every program, one at a time
  InitState state = InitState::NotInitializedYet;
  bool debug = false;
};

Driver& TheDriver() {
  static Driver* driver = new Driver;  // never destroyed: the library's threads outlive requests
  return *driver;
}

void Trace(const std::string& line) {
  if (!TheDriver().debug) return;
  const std::u16string text = kiv::text::Utf8ToUtf16(line + "\r\n");
  win::OutputDebugString(text.c_str());
}

// A short or missing region never reaches the library: it would read a null pointer as "the
// default device" or "no key" where the caller meant memory it did not give.
win::DWORD Serve(win::DWORD code, const std::uint8_t* in, win::DWORD inSize, bool& known) {
  Driver& d = TheDriver();
  known = true;
  if (code == kInitialize) {
    Trace("IOCTL_RADIOLIB_INITIALIZE");
    Trace(kStateNames[static_cast<int>(d.state)]);
    const win::DWORD result = RadioLib_Initialize();
    switch (d.state) {
      case InitState::NotInitializedYet:
        if (result == radio::kOk) d.state = InitState::Initialized;
        return result;
      case InitState::Initialized: return result;
      case InitState::FakeDeinit: d.state = InitState::Initialized; return radio::kOk;
    }
  }
  if (code == kDeinitialize) {
    Trace("IOCTL_RADIOLIB_DEINITIALIZE");
    Trace(kStateNames[static_cast<int>(d.state)]);
    if (d.state != InitState::Initialized) return radio::kLibraryState;
    d.state = InitState::FakeDeinit;  // the library stays up for the next program
    return radio::kOk;
  }
  if (code == radio::ops::kForceShutdown) {
    Trace("IOCTL_RADIOLIB_FORCE_DEINITIALIZE");
    const win::DWORD result = RadioLib_DeInitialize();
    if (result == radio::kOk) d.state = InitState::NotInitializedYet;
    return result;
  }
  const radio::ops::Operation* op = radio::ops::OperationOf(code);
  if (op == nullptr) {
    Trace("RWD_IOControl: Control Code Error!");
    known = false;
    return radio::ops::kUnknownCode;
  }
  Trace(TraceName(*op));
  Arguments args;
  if (Resolve(*op, in, inSize, args) != Resolved::Ok) {
    Trace("RadioWrapperDriver::MapCallerPtr Failed! ");
    return radio::kInvalidArgument;
  }
  return Call(*op, args);
}

}  // namespace
}  // namespace radio::driver

using kiv::devices::DriverContext;
using radio::driver::TheDriver;
using radio::driver::Trace;

extern "C" {

DriverContext RWD_Init(win::LPCWSTR registryKey, const void*) {
  auto& d = TheDriver();
  std::lock_guard lock(d.section);
  d.state = radio::driver::InitState::NotInitializedYet;
  const auto key = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, registryKey, win::KEY_READ);
  d.debug = key.Dword(u"EnableDebug").value_or(0) != 0;
  Trace("==> RWD_Init  DebugMessage Enabled");
  return radio::driver::kContext;
}

win::BOOL RWD_Deinit(DriverContext) {
  Trace(" ==> RWD_Deinit");
  Trace(" <== RWD_Deinit");
  return win::TRUE;
}

DriverContext RWD_Open(DriverContext, win::DWORD, win::DWORD) {
  Trace(" ==> RWD_Open");
  Trace(" <== RWD_Open");
  return radio::driver::kContext;
}

win::BOOL RWD_Close(DriverContext) {
  Trace(" ==> RWD_Close");
  Trace(" <== RWD_Close");
  return win::TRUE;
}

win::DWORD RWD_Read(DriverContext, void*, win::DWORD) {
  Trace(" ==> RWD_Read");
  Trace(" <== RWD_Read");
  return 1;
}

win::DWORD RWD_Write(DriverContext, const void*, win::DWORD) {
  Trace(" ==> RWD_Write");
  Trace(" <== RWD_Write");
  return 1;
}

win::DWORD RWD_Seek(DriverContext, win::LONG, win::DWORD) {
  Trace(" ==> RWD_Seek");
  Trace(" <== RWD_Seek");
  return 1;
}

void RWD_PowerUp(DriverContext) {}
void RWD_PowerDown(DriverContext) {}

win::BOOL RWD_IOControl(DriverContext, win::DWORD code, win::BYTE* in, win::DWORD inSize, win::BYTE* out,
                        win::DWORD outSize, win::DWORD* returned) {
  auto& d = TheDriver();
  std::lock_guard lock(d.section);
  Trace(" ==> RWD_IOControl");
  if (out == nullptr || outSize < 4) {
    Trace(" <== RWD_IOControl");
    win::SetLastError(win::ERROR_INSUFFICIENT_BUFFER);
    return win::FALSE;
  }
  bool known = true;
  const win::DWORD answer = radio::driver::Serve(code, in, inSize, known);
  std::memcpy(out, &answer, 4);
  if (returned != nullptr) *returned = 4;
  Trace(" <== RWD_IOControl");
  if (!known) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return win::FALSE;
  }
  return win::TRUE;
}

}  // extern "C"
