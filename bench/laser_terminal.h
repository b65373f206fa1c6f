// A terminal of the benchmark's own with the laser driver registered, and the driver opened as
// the application opens it: shared by the benchmarks that drive the laser.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "eeprom/eeprom.h"
#include "platform/devices/device.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/registry/registry.h"
#include "platform/base/handles.h"
#include "lzr/lzr_driver.h"

namespace kivbench {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
  std::exit(1);
}

inline void SetText(win::HKEY key, const char16_t* name, std::u16string_view text) {
  const std::u16string value(text);
  win::RegSetValueEx(key, name, 0, win::REG_SZ, reinterpret_cast<const win::BYTE*>(value.c_str()),
                     static_cast<win::DWORD>(2 * (value.size() + 1)));
}

inline void RegisterDriver(const char16_t* keyPath, std::u16string_view prefix, std::u16string_view dll) {
  win::HKEY key = 0;
  win::RegCreateKeyEx(win::HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr);
  SetText(key, u"Prefix", prefix);
  SetText(key, u"Dll", dll);
  win::RegCloseKey(key);
}

// A terminal of its own with the laser driver registered and a laser in the EEPROM.
inline std::filesystem::path MakeLaserTerminal(const std::string& name) {
  std::string root = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (::mkdtemp(root.data()) == nullptr) Fail("no temporary folder");
  std::ofstream(std::filesystem::path(root) / "machine.ini") << "[machine]\nkind=terminal\n";
  kiv::machine::Use(root);
  RegisterDriver(u"Drivers\\BuiltIn\\Laser", u"LSC", u"LzrMw.dll");
  RegisterDriver(u"Drivers\\BuiltIn\\SysDrv", u"SLD", u"TermSys.dll");  // the good-read signals
  if (!kiv::eeprom::WriteWord(106, 1)) Fail("cannot write the EEPROM fixture");
  return root;
}

class Driver {
 public:
  Driver() {
    handle_ = win::CreateFile(kiv::lzr::kDriverDevice, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr,
                              win::OPEN_EXISTING, 0, 0);
    if (handle_ == win::INVALID_HANDLE_VALUE) Fail("the laser driver does not open");
  }
  ~Driver() { win::CloseHandle(handle_); }
  std::int32_t Request(kiv::lzr::Code code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize) {
    std::int32_t result = 0;
    win::DWORD returned = 0;
    if (out == nullptr) {
      out = &result;
      outSize = sizeof result;
    }
    win::DeviceIoControl(handle_, static_cast<win::DWORD>(code), const_cast<void*>(in), inSize, out, outSize, &returned,
                         nullptr);
    return result;
  }

 private:
  win::HANDLE handle_;
};

}  // namespace kivbench
