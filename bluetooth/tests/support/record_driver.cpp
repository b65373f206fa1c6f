// A wrapper driver for the wrapper library's tests, exported with the prefix RWD: it answers 0
// to every request and appends one line per request to $KIV_ROOT/rwd-requests.log: the code,
// the input words, and the regions of caller memory that came with it (number:size).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/devices/stream_driver.h"
#include "platform/machine/machine.h"

using kiv::devices::DriverContext;

extern "C" {

DriverContext RWD_Init(win::LPCWSTR, const void*) { return 1; }
win::BOOL RWD_Deinit(DriverContext) { return win::TRUE; }
DriverContext RWD_Open(DriverContext, win::DWORD, win::DWORD) { return 1; }
win::BOOL RWD_Close(DriverContext) { return win::TRUE; }

win::BOOL RWD_IOControl(DriverContext, win::DWORD code, win::BYTE* in, win::DWORD inSize, win::BYTE* out,
                        win::DWORD outSize, win::DWORD* returned) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%06X", code);
  std::string line = text;
  std::string regions;
  for (win::DWORD i = 0; i + 4 <= inSize; i += 4) {
    win::DWORD word = 0;
    std::memcpy(&word, in + i, 4);
    line += " " + std::to_string(word);
  }
  for (win::DWORD region = 1; region <= 4; ++region)
    if (const win::DWORD size = kiv::devices::CallerPtrSize(region); size > 0)
      regions += " " + std::to_string(region) + ":" + std::to_string(size);
  std::ofstream(kiv::machine::Current().root / "rwd-requests.log", std::ios::app) << line << " |" << regions << '\n';
  if (outSize >= 4) std::memset(out, 0, 4);
  *returned = 4;
  return win::TRUE;
}

}  // extern "C"
