// devicehost <machine root> <ready fd>: the machine's device process (device_process.h). It
// leaves the program that started it at once, so that it outlives it and is nobody's child.
#include <unistd.h>

#include <cstdlib>

#include "platform/devices/device_process.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const pid_t child = ::fork();
  if (child < 0) return 3;
  if (child > 0) ::_exit(0);
  ::setsid();
  return kiv::devices::RunDeviceProcess(argv[1], std::atoi(argv[2]));
}
