// "SLD1:", the system library's stream driver: device control requests for the LED, buzzer and
// vibrator patterns and the soft reset. Each request joins the device's journal as
// "SLD_IOControl <code> <words of the in buffer>"; the soft reset is also counted in the state.
#include <algorithm>
#include <array>
#include <cstring>

#include "device_store.h"
#include "termsys/terminal_settings.h"
#include "platform/base/types.h"
#include "platform/devices/stream_driver.h"

using kiv::devices::DriverContext;
using win::BOOL;
using win::BYTE;
using win::DWORD;

namespace {

constexpr DWORD kSoftReset = 257;
// Requests carry a few words; a longer in buffer is journaled up to this many.
constexpr DWORD kMaxWords = 16;

}  // namespace

extern "C" {

DriverContext SLD_Init(win::LPCWSTR, const void*) { return 1; }
BOOL SLD_Deinit(DriverContext) { return win::TRUE; }
DriverContext SLD_Open(DriverContext, DWORD, DWORD) { return 1; }
BOOL SLD_Close(DriverContext) { return win::TRUE; }

BOOL SLD_IOControl(DriverContext, DWORD code, BYTE* in, DWORD inSize, BYTE*, DWORD, DWORD*) {
  std::array<std::uint32_t, 1 + kMaxWords> words{code};
  const DWORD count = in == nullptr ? 0 : std::min(inSize / 4, kMaxWords);
  if (count != 0) std::memcpy(words.data() + 1, in, 4 * count);
  if (code == kSoftReset) {
    if (!kiv::termsys::detail::Change("SLD_IOControl", {code}, [](kiv::termsys::DeviceState& s) {
          ++s.softResets;
          return true;
        })) {
      return win::FALSE;
    }
    kiv::termsys::StartRestart();
    return win::TRUE;
  }
  return kiv::termsys::detail::Note("SLD_IOControl", {words.data(), 1 + count}) ? win::TRUE : win::FALSE;
}

}  // extern "C"
