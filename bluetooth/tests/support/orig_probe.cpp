// radiolib_orig_probe <machine root>: starts the Bluetooth library itself in this process, as a
// second instance beside the device process's would, and prints Initialize's result.
#include <cstdio>

#include "platform/machine/machine.h"
#include "radiolib/radiolib.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  kiv::machine::Use(argv[1]);
  const win::DWORD result = RadioLib_Initialize();
  if (result == 0) RadioLib_DeInitialize();
  std::printf("%u\n", result);
  return 0;
}
