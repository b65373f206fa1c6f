#include "platform/devices/device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/lasterror.h"

namespace {

// Echoes its input and fails code 0 with a chosen error.
struct EchoDevice : kiv::devices::Device {
  win::BOOL IoControl(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                      win::DWORD* returned, std::span<const kiv::devices::CallerRegion>) override {
    if (code == 0) {
      win::SetLastError(win::ERROR_NOT_SUPPORTED);
      return win::FALSE;
    }
    win::DWORD n = inSize < outSize ? inSize : outSize;
    std::memcpy(out, in, n);
    *returned = n;
    return win::TRUE;
  }
};

TEST(DeviceIoControl, ReachesDevicesAndRefusesOtherHandles) {
  win::HANDLE device = kiv::handles::Insert(std::make_shared<EchoDevice>());
  char in[4] = {'a', 'b', 'c', 'd'}, out[2] = {};
  win::DWORD returned = 99;
  EXPECT_EQ(win::DeviceIoControl(device, 7, in, 4, out, 2, &returned, nullptr), win::TRUE);
  EXPECT_EQ(returned, 2u);
  EXPECT_EQ(out[1], 'b');
  EXPECT_EQ(win::DeviceIoControl(device, 0, in, 4, out, 2, &returned, nullptr), win::FALSE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_SUPPORTED);

  struct Plain : kiv::handles::Object {};
  win::HANDLE plain = kiv::handles::Insert(std::make_shared<Plain>());
  EXPECT_EQ(win::DeviceIoControl(plain, 7, in, 4, out, 2, &returned, nullptr), win::FALSE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_FUNCTION);
  EXPECT_EQ(returned, 0u);
  win::CloseHandle(plain);
  win::CloseHandle(device);
  EXPECT_EQ(win::DeviceIoControl(device, 7, in, 4, out, 2, &returned, nullptr), win::FALSE);
  EXPECT_EQ(win::GetLastError(), win::ERROR_INVALID_HANDLE);
}

}  // namespace
