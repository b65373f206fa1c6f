// The laser driver as its callers reach it: "LSC1:" opened through the device manager, control
// codes through DeviceIoControl.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "laser_terminal.h"
#include "lzrhw/scene.h"
#include "platform/base/handles.h"
#include "platform/devices/device.h"
#include "platform/devices/device_manager.h"
#include "lzr/lzr_driver.h"
#include "lzr/lzr_options.h"

namespace kiv::lzr::testing {

using Bytes = std::vector<std::uint8_t>;

template <class T>
Bytes BytesOf(const T& value) {
  Bytes b(sizeof value);
  std::memcpy(b.data(), &value, sizeof value);
  return b;
}

Bytes Words(std::initializer_list<std::uint32_t> words);
std::uint32_t WordAt(const Bytes& b, std::size_t at);

class LaserDriver : public LaserTerminal {
 protected:
  void TearDown() override;

  // Opens "LSC1:" (the driver loads at the first open).
  bool Open();
  void Close();
  // One request: the out block (outSize bytes, 0xEE before the call) after it.
  Bytes Request(std::uint32_t code, Bytes in, std::uint32_t outSize);
  // The first word of a 4-byte out block.
  std::int32_t Result(std::uint32_t code, Bytes in = {});

  void SetOptions(const LzrOptions& options);
  LzrOptions Options();
  std::int32_t OpenSession(win::HWND window);
  // Every record of the ring, oldest first, taken.
  std::vector<std::string> TakeAll();
  // Waits until `scans` scans have ended (counted since the hardware was reset) and the
  // scanning thread is idle again.
  void AwaitScanEnds(std::size_t scans);

  win::HANDLE handle_ = win::INVALID_HANDLE_VALUE;
};

// The hardware actions that end a scan, counted.
std::size_t ScanEnds();

}  // namespace kiv::lzr::testing
