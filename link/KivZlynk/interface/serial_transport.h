// The RS-232C transport: one COM port of the machine's device map, driven with the Win32 comm
// calls of the platform (a pty whose modem lines travel on the port's side channel). A watcher
// thread follows CTS and DSR; DSR on means a terminal is attached. Every wait runs on the
// platform clock with the transport's time limits; reads and writes complete or fail, a read
// or write cut by its limit is the time-out code, never a short count.
#pragma once

#include <cstdint>
#include <span>

#include "comm_port.h"
#include "kivzlynk/transport.h"
#include "kivzlynk/zly_api.h"

namespace kiv::zly {

// The time limit of a transfer of `length` bytes at a baud code: (length / 8) x the code's
// factor + extraMs (60000 for sends and receives, 1000 for the short receive).
std::uint64_t SerialTimeLimitMs(std::size_t length, std::uint32_t baudCode, std::uint64_t extraMs);

class ComPort final : public CommPort {
 public:
  // stop: see CommPort.
  explicit ComPort(const Watched<bool>* stop = nullptr) : CommPort(stop) {}
  ~ComPort() { Cleanup(); }

  // Takes the line settings: 0, or -11 (baud), -12 (parity), -13 (stop), -14 (data).
  int Init(const ZlyRs232cParams& params);
  // Opens COM<n> with the line settings, starts the watcher and raises DTR and RTS: the
  // listening entry (1 or 2), 0 when the port cannot be opened or set up (the device is not
  // shared, so a port already open is one of those), -8 when no entry is free.
  int Open();
  // 1 when a terminal is attached (DSR on), 0 not yet; raises DTR and RTS.
  int Listen();
  // Waits up to 29999 ms for DSR, then takes the session's entry: its index, -5, or -8.
  int Accept();
  int Send(std::span<const std::uint8_t> bytes);
  // Normal receive of exactly dst.size() bytes (look-ahead bytes first).
  int Receive(std::span<std::uint8_t> dst, bool shortWait);

 private:
  void Watch();
  bool PortErrors();
  bool ReadNow(std::span<std::uint8_t> room, win::DWORD* got) override;
  // Moves length bytes in steps (each within a slice of the time left) until done, the
  // deadline (-5), DSR lost (-18), the stop, or a port error (-26).
  template <typename Step>
  int Transfer(std::size_t length, std::size_t done, std::uint64_t deadline, Step step);

  std::uint32_t portNumber_ = 1;
  std::uint32_t baudCode_ = 9;
  std::uint32_t baud_ = 115200;
  std::uint8_t dataBits_ = 8, parity_ = 0, stopBits_ = 0;
};

// The session's view of an attached COM port.
using SerialTransport = LineTransport<ComPort>;

}  // namespace kiv::zly
