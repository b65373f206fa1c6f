// A program that opens a device for the device manager tests:
//   platform_device_client <machine root> <device> <code>
// sends the control code with no input and exits with the output word, or 1000 + the last
// error when the open or the request fails.
#include <cstdlib>

#include "platform/base/lasterror.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  kiv::machine::Use(argv[1]);
  const std::u16string device = kiv::text::Utf8ToUtf16(argv[2]);
  const win::HANDLE h = win::CreateFile(device.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                                        win::OPEN_EXISTING, 0, 0);
  if (h == win::INVALID_HANDLE_VALUE) kiv::process::ExitProcess(1000 + win::GetLastError());
  win::DWORD word = 0, returned = 0;
  const auto code = static_cast<win::DWORD>(std::strtoul(argv[3], nullptr, 0));
  if (!win::DeviceIoControl(h, code, nullptr, 0, &word, sizeof word, &returned, nullptr))
    kiv::process::ExitProcess(1000 + win::GetLastError());
  win::CloseHandle(h);
  kiv::process::ExitProcess(word);
}
