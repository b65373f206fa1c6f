// The RS-232C transport: one COM port of the machine's device map, driven with the Win32 comm
// calls of the platform (a pty whose modem lines travel on the port's side channel). A watcher
// thread follows CTS and DSR; DSR on means a terminal is attached. Every wait runs on the
// platform clock with the transport's time limits; reads and writes complete or fail, a read
// or write cut by its limit is the time-out code, never a short count.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

#include "kivzlynk/transport.h"
#include "kivzlynk/zly_api.h"
#include "platform/base/types.h"

namespace kiv::zly {

// Results of the serial operations (the transports share these numbers).
inline constexpr int kSerialBadArgument = -1;
inline constexpr int kSerialEntryNotUsed = -2;
inline constexpr int kSerialTimeout = -5;
inline constexpr int kSerialBadBaud = -11;
inline constexpr int kSerialBadParity = -12;
inline constexpr int kSerialBadStop = -13;
inline constexpr int kSerialBadData = -14;
inline constexpr int kSerialNoFreeEntry = -8;
inline constexpr int kSerialDsrLost = -18;
inline constexpr int kSerialNotConnected = -25;
inline constexpr int kSerialPortError = -26;

// Bytes a poll keeps for the next receive.
inline constexpr std::size_t kLookAheadSize = 10;

// Close mode 1 lets the terminal drop DSR first (up to about 10 s, or the stop); then RTS and DTR
// go down.
void HangUp(win::HANDLE port, int closeMode, const std::function<bool()>& dsrOn, const std::function<bool()>& stopped);

// The time limit of a transfer of `length` bytes at a baud code: (length / 8) x the code's
// factor + extraMs (60000 for sends and receives, 1000 for the short receive).
std::uint64_t SerialTimeLimitMs(std::size_t length, std::uint32_t baudCode, std::uint64_t extraMs);

// The connection table of a port that serves one terminal at a time: the listening entry
// (taken at open) and the session's (taken at accept), both standing for the one port.
class ConnectionTable {
 public:
  // The first free entry, taken: 1 or 2, or -8.
  int Take();
  bool Used(int entry) const { return entry >= 1 && entry <= 2 && used_[entry - 1]; }
  void Release(int entry) {
    if (Used(entry)) used_[entry - 1] = false;
  }
  void Clear() { used_ = {}; }

 private:
  std::array<bool, 2> used_{};
};

class ComPort {
 public:
  ComPort() = default;
  ~ComPort();
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  // Takes the line settings: 0, or -11 (baud), -12 (parity), -13 (stop), -14 (data).
  int Init(const ZlyRs232cParams& params);
  // The port has a connection table of two entries: the listening one (taken by Open) and the
  // session's (taken by Accept); both stand for the one COM port.
  // Opens COM<n> with the line settings, starts the watcher and raises DTR and RTS: the entry
  // (1 or 2), 0 when the port cannot be opened or set up (the device is not shared, so a port
  // already open is one of those), -8 when no entry is free.
  int Open();
  // 1 when a terminal is attached (DSR on), 0 not yet; raises DTR and RTS.
  int Listen();
  // Waits up to 29999 ms for DSR, then takes the session's entry: its index, -5, or -8.
  int Accept();
  int Send(std::span<const std::uint8_t> bytes);
  // Normal receive of exactly dst.size() bytes (look-ahead bytes first).
  int Receive(std::span<std::uint8_t> dst, bool shortWait);
  // What has arrived, at most 10 bytes, without waiting: delivered and also kept to be
  // delivered again by the next receive. Bytes kept by an earlier poll are kept in front.
  int Poll(std::span<std::uint8_t> dst);
  // Mode 1 lets the terminal drop DSR first (up to about 10 s); then DTR and RTS go down and
  // the entry is free again: 1, -2 (entry not in use) or -25.
  int Disconnect(int entry, int closeMode);
  // Ends the watcher (woken, joined) and closes the port.
  void Cleanup();
  // A set flag ends every wait of a transfer at once (the library's stop).
  void StopOn(const std::atomic<bool>* stop) { stop_ = stop; }

  bool Dsr() const { return dsr_.load(); }
  bool Cts() const { return cts_.load(); }

 private:
  void Watch();
  void ReadLines();
  bool PortErrors();
  bool SetReadTimeout(std::uint32_t ms);
  bool Stopped() const { return stop_ != nullptr && stop_->load(); }
  // Moves length bytes in steps (each within a slice of the time left) until done, the
  // deadline (-5), DSR lost (-18), the stop, or a port error (-26).
  template <typename Step>
  int Transfer(std::size_t length, std::size_t done, std::uint64_t deadline, Step step);

  win::HANDLE handle_ = 0;
  std::uint32_t portNumber_ = 1;
  std::uint32_t baudCode_ = 9;
  std::uint32_t baud_ = 115200;
  std::uint8_t dataBits_ = 8, parity_ = 0, stopBits_ = 0;
  std::atomic<bool> connected_{false};
  std::atomic<bool> cts_{false};
  std::atomic<bool> dsr_{false};
  std::thread watcher_;
  const std::atomic<bool>* stop_ = nullptr;
  std::array<std::uint8_t, kLookAheadSize> lookAhead_{};
  std::size_t lookAheadCount_ = 0;
  ConnectionTable entries_;
};

// The session's view of an attached COM port.
class SerialTransport : public Transport {
 public:
  explicit SerialTransport(ComPort& port) : port_(port) {}
  int Recv(std::span<std::uint8_t> dst) override { return port_.Receive(dst, false); }
  int RecvShort(std::span<std::uint8_t> dst) override { return port_.Receive(dst, true); }
  int Send(std::span<const std::uint8_t> bytes) override { return port_.Send(bytes); }
  int Peek(std::span<std::uint8_t> dst) override {
    return port_.Poll(dst.size() > kLookAheadSize ? dst.first(kLookAheadSize) : dst);
  }

 private:
  ComPort& port_;
};

}  // namespace kiv::zly
