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

class UsbPort {
 public:
  explicit UsbPort(UsbSettings settings) : settings_(std::move(settings)) {}
  ~UsbPort();
  UsbPort(const UsbPort&) = delete;
  UsbPort& operator=(const UsbPort&) = delete;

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
  int Poll(std::span<std::uint8_t> dst);
  // Frees the entry after the hang-up: 1, -2 (entry not in use) or -25.
  int Disconnect(int entry, int closeMode);
  void Cleanup();
  void StopOn(const std::atomic<bool>* stop) { stop_ = stop; }

  bool Dsr() const { return dsr_.load(); }
  bool Cts() const { return cts_.load(); }
  const std::u16string& Path() const { return path_; }

 private:
  bool TryOpen(const std::u16string& name);
  bool SetUpLine();
  bool RaiseLines();
  void SeedLines();
  void Watch();
  // Queue count, or -1 when the status cannot be read; *errors gets the pending errors.
  long Status(bool* errors = nullptr);
  bool SetReadTimeout(std::uint32_t ms);
  // One read of at most dst.size() bytes within ms (through the read cache once it is on).
  bool ReadSome(std::span<std::uint8_t> dst, std::uint32_t ms, win::DWORD* got);
  // Reads exactly dst.size() bytes before the deadline: true, or false at the deadline.
  bool ReadExact(std::span<std::uint8_t> dst, std::uint64_t deadline);
  bool WriteAll(std::span<const std::uint8_t> bytes, std::uint64_t deadline);
  bool Stopped() const { return stop_ != nullptr && stop_->load(); }

  UsbSettings settings_;
  win::HANDLE handle_ = 0;
  std::u16string path_;
  std::atomic<bool> connected_{false};
  std::atomic<bool> cts_{false};
  std::atomic<bool> dsr_{false};
  std::thread watcher_;
  std::atomic<bool> watcherStop_{false};
  const std::atomic<bool>* stop_ = nullptr;
  std::array<std::uint8_t, kLookAheadSize> lookAhead_{};
  std::size_t lookAheadCount_ = 0;
  std::deque<std::uint8_t> cache_;  // the read cache's bytes of this open port
  ConnectionTable entries_;
};

// The session's view of the attached USB port.
class UsbTransport : public Transport {
 public:
  explicit UsbTransport(UsbPort& port) : port_(port) {}
  int Recv(std::span<std::uint8_t> dst) override { return port_.Receive(dst, false); }
  int RecvShort(std::span<std::uint8_t> dst) override { return port_.Receive(dst, true); }
  int Send(std::span<const std::uint8_t> bytes) override { return port_.Send(bytes); }
  int Peek(std::span<std::uint8_t> dst) override {
    return port_.Poll(dst.size() > kLookAheadSize ? dst.first(kLookAheadSize) : dst);
  }

 private:
  UsbPort& port_;
};

}  // namespace kiv::zly
