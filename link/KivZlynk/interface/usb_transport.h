// The USB transport: the terminal's USB link is a serial device of the machine, reached one of
// three ways (the terminal's device interface on a 64-bit system, a port of the sync manager's
// USB serial host driver, or the COM port a USB serial driver registered for the terminal's
// hardware id), driven with the comm calls of the platform. Every chunk the PC writes is
// answered by the terminal: "R" (all taken) or "M", then, after the PC's "0", the 16-bit count
// of bytes it did not take, which go again with the next chunk.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <thread>

#include "kivzlynk/transport.h"
#include "comm_port.h"
#include "os_helpers.h"
#include "platform/base/types.h"
#include "serial_transport.h"

namespace kiv::zly {

inline constexpr int kUsbNoPath = -2;

// The settings that belong to the terminal's USB drivers.
struct UsbSettings {
  Guid interfaceClass;       // the terminal's device-interface class (64-bit systems)
  std::string hardwareId;    // "VID_xxxx&PID_xxxx", looked for in the SERIALCOMM names
};
UsbSettings DefaultUsbSettings();

// The per-process marks of the SERIALCOMM way (first open, the one re-open, the read cache),
// which outlive every port; tests start from a fresh process state with this.
void ResetUsbProcessMarks();

class UsbPort final : public CommPort {
 public:
  // stop: see CommPort.
  explicit UsbPort(UsbSettings settings, const Watched<bool>* stop = nullptr)
      : CommPort(stop), settings_(std::move(settings)) {}
  ~UsbPort() { Cleanup(); }

  // The connection table's listening entry (1) opened and set up (watcher running), 0 no port
  // could be opened and set up, -2 a 64-bit system without the terminal's device interface, -8
  // no free entry (as RS-232C's table: the listening and the session's entry).
  int Open();
  // 1 a terminal asks for a session (30, 94 or 60 bytes waiting), 0 keep waiting, -30 the
  // terminal's 9-byte answer or DSR off; -25 not open.
  int Listen();
  // Waits up to 5000 ms for DSR and goes on regardless, then takes the session's entry: its
  // index, -8, or -25.
  int Accept();
  int Send(std::span<const std::uint8_t> bytes);
  int Receive(std::span<std::uint8_t> dst, bool shortWait);

  const std::u16string& Path() const { return path_; }

 private:
  bool TryOpen(const std::u16string& name);
  bool SetUpLine();
  bool RaiseLines();
  void Watch();
  // Queue count, or -1 when the status cannot be read; *errors gets the pending errors.
  long Status(bool* errors = nullptr);
  // One read of at most dst.size() bytes within ms (through the read cache once it is on).
  bool ReadSome(std::span<std::uint8_t> dst, std::uint32_t ms, win::DWORD* got);
  // Reads exactly dst.size() bytes before the deadline: true, or false at the deadline.
  bool ReadExact(std::span<std::uint8_t> dst, std::uint64_t deadline);
  bool WriteAll(std::span<const std::uint8_t> bytes, std::uint64_t deadline);
  bool ReadNow(std::span<std::uint8_t> room, win::DWORD* got) override;
  bool PollReady() override { return Status() >= 0; }
  void Forget() override { cache_.clear(); }

  UsbSettings settings_;
  std::u16string path_;
  std::deque<std::uint8_t> cache_;  // the read cache's bytes of this open port
};

// The session's view of the attached USB port.
using UsbTransport = LineTransport<UsbPort>;

}  // namespace kiv::zly
