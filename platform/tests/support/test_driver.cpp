// A stream driver for the device manager tests, exported with the prefix TST. Each entry point
// appends a line to $KIV_ROOT/testdriver.log, so a test sees what ran in which process.
//
// Control codes:
//   1  echoes the input block into the output block
//   2  writes its process id into the output word
//   3  input words {a, b, n}: sums the n bytes behind word a and writes n bytes 0, 1, 2...
//      behind word b; the sum goes into the output word (0xFFFFFFFF when a region is short)
//   4  holds the call until the machine's event "TestDriverRelease" is set, after setting
//      "TestDriverEntered"
//   others fail with ERROR_NOT_SUPPORTED
// Read gives back what Write took (and nothing more), Open refuses a second open of the device
// while the registry value OneOpen of the driver's key is non-zero, and Close takes the
// milliseconds of the value CloseMs.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/wait.h"
#include "platform/devices/stream_driver.h"
#include "platform/machine/machine.h"
#include "platform/named/events.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace {

using kiv::devices::DriverContext;

struct Driver {
  std::mutex mutex;
  std::vector<std::uint8_t> written;
  int opens = 0;
  bool oneOpen = false;
  win::DWORD closeMs = 0;
};

void Log(const std::string& line) {
  std::ofstream(kiv::machine::Current().root / "testdriver.log", std::ios::app) << line << ' ' << ::getpid() << '\n';
}

// A DWORD of the driver's key, 0 when it has none.
win::DWORD Setting(win::LPCWSTR key, const char16_t* name) {
  win::HKEY k = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, key, 0, win::KEY_READ, &k) != win::ERROR_SUCCESS) return 0;
  win::DWORD value = 0, size = sizeof value, type = 0;
  if (win::RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size) != win::ERROR_SUCCESS)
    value = 0;
  win::RegCloseKey(k);
  return value;
}

Driver* DriverOf(DriverContext context) { return reinterpret_cast<Driver*>(context); }

}  // namespace

extern "C" {

DriverContext TST_Init(win::LPCWSTR key, const void*) {
  Log("Init " + kiv::text::Utf16ToUtf8(key));
  auto* driver = new Driver;
  driver->oneOpen = Setting(key, u"OneOpen") != 0;
  driver->closeMs = Setting(key, u"CloseMs");
  return reinterpret_cast<DriverContext>(driver);
}

win::BOOL TST_Deinit(DriverContext device) {
  Log("Deinit");
  delete DriverOf(device);
  return win::TRUE;
}

DriverContext TST_Open(DriverContext device, win::DWORD, win::DWORD) {
  Driver* driver = DriverOf(device);
  std::lock_guard lock(driver->mutex);
  if (driver->oneOpen && driver->opens > 0) {
    win::SetLastError(win::ERROR_SHARING_VIOLATION);
    return 0;
  }
  ++driver->opens;
  Log("Open");
  return device;
}

win::BOOL TST_Close(DriverContext open) {
  Driver* driver = DriverOf(open);
  if (driver->closeMs != 0) ::usleep(driver->closeMs * 1000);
  std::lock_guard lock(driver->mutex);
  --driver->opens;
  Log("Close");
  return win::TRUE;
}

win::DWORD TST_Read(DriverContext open, void* buffer, win::DWORD size) {
  Driver* driver = DriverOf(open);
  std::lock_guard lock(driver->mutex);
  const win::DWORD n = size < driver->written.size() ? size : static_cast<win::DWORD>(driver->written.size());
  std::memcpy(buffer, driver->written.data(), n);
  driver->written.erase(driver->written.begin(), driver->written.begin() + n);
  return n;
}

win::DWORD TST_Write(DriverContext open, const void* buffer, win::DWORD size) {
  Driver* driver = DriverOf(open);
  std::lock_guard lock(driver->mutex);
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  driver->written.insert(driver->written.end(), p, p + size);
  return size;
}

win::BOOL TST_IOControl(DriverContext, win::DWORD code, win::BYTE* in, win::DWORD inSize, win::BYTE* out,
                        win::DWORD outSize, win::DWORD* returned) {
  auto word = [&](win::DWORD i) {
    win::DWORD w = 0;
    if ((i + 1) * 4 <= inSize) std::memcpy(&w, in + i * 4, 4);
    return w;
  };
  auto answer = [&](win::DWORD value) {
    if (outSize < 4) return;
    std::memcpy(out, &value, 4);
    *returned = 4;
  };
  switch (code) {
    case 1: {
      const win::DWORD n = inSize < outSize ? inSize : outSize;
      std::memcpy(out, in, n);
      *returned = n;
      return win::TRUE;
    }
    case 2: answer(static_cast<win::DWORD>(::getpid())); return win::TRUE;
    case 3: {
      const win::DWORD n = word(2);
      const auto* from = static_cast<const std::uint8_t*>(kiv::devices::MapCallerPtr(word(0), n));
      auto* to = static_cast<std::uint8_t*>(kiv::devices::MapCallerPtr(word(1), n));
      if (from == nullptr || to == nullptr) {
        answer(0xFFFFFFFFu);
        return win::TRUE;
      }
      win::DWORD sum = 0;
      for (win::DWORD i = 0; i < n; ++i) sum += from[i];
      for (win::DWORD i = 0; i < n; ++i) to[i] = static_cast<std::uint8_t>(i);
      answer(sum);
      return win::TRUE;
    }
    case 4: {
      const win::HANDLE entered = win::CreateEvent(nullptr, win::TRUE, win::FALSE, u"TestDriverEntered");
      const win::HANDLE release = win::CreateEvent(nullptr, win::TRUE, win::FALSE, u"TestDriverRelease");
      win::SetEvent(entered);
      win::WaitForSingleObject(release, 30000);
      win::CloseHandle(entered);
      win::CloseHandle(release);
      answer(4);
      return win::TRUE;
    }
    default: win::SetLastError(win::ERROR_NOT_SUPPORTED); return win::FALSE;
  }
}

}  // extern "C"
