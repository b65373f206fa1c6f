// The transport state of the loaded library, shared by its operations.
#pragma once

#include <atomic>

#include "platform/base/unique_fd.h"
#include "power_watch.h"
#include "prnlib/prnlib.h"

namespace prnlib {

struct Tuning {
  win::DWORD retryIR = 10, retryBT = 10, retryWLAN = 10, inqNum = 10;
  win::DWORD packSizeIR = 0, packSizeBT = 65535, packSizeWLAN = 4096;
  win::DWORD intervalIR = 500, intervalBT = 500, intervalWLAN = 500;
  win::DWORD waitCloseBT = 5000, waitDeinitBT = 10000, serialTimeoutBT = 1000;
  win::DWORD saveLog = 0;
};

struct State {
  int transport = 0;  // 0 not initialised
  int family = 0;
  win::HANDLE mutex = 0;
  PrnIrdaSettings irda{10, 10};
  PrnBluetoothSettings bluetooth{10, 10, u"00:00:00:00:00:00", 0, {}, 0, 0};
  PrnWlanSettings wlan{10, u"0.0.0.0", 1024};
  Tuning tuning;
  kiv::UniqueFd irdaSocket;
  int irdaSendUnit = 0;  // bytes per IrDA send: the link's unit, capped by dwPackSizeIR
  kiv::UniqueFd wlanSocket;
  win::HANDLE bluetoothPort = win::INVALID_HANDLE_VALUE;
  win::DWORD bluetoothModel = 0;  // the terminal model at the Bluetooth start
  // Set by the power watch on a resume from suspend; cleared by every open.
  std::atomic<bool> resumed{false};
  // Runs while the library is initialised: its window belongs to the machine of that time.
  PowerWatch powerWatch;
};

State& Current();

}  // namespace prnlib
