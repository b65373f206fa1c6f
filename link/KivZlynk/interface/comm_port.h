// What the RS-232C and the USB port share: one comm device of the machine's device map opened
// without sharing, its connection table (the listening entry and the session's, both standing
// for the one device), the CTS and DSR lines a watcher thread keeps, the bytes a poll showed and
// the next receive delivers first, the hang-up and the clean-up. Each transport opens, listens,
// accepts, sends and receives in its own way.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>

#include "kivzlynk/change_signal.h"
#include "kivzlynk/transport.h"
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

class CommPort {
 public:
  CommPort(const CommPort&) = delete;
  CommPort& operator=(const CommPort&) = delete;

  // What has arrived, at most 10 bytes, without waiting: delivered and also kept to be
  // delivered again by the next receive. Bytes kept by an earlier poll are kept in front.
  int Poll(std::span<std::uint8_t> dst);
  // Close mode 1 lets the terminal drop DSR first (up to about 10 s, or the stop); then RTS and
  // DTR go down and the entry is free again: 1, -2 (entry not in use) or -25.
  int Disconnect(int entry, int closeMode);
  // Ends the watcher (woken, joined) and closes the device.
  void Cleanup();

  bool Dsr() const { return dsr_.load(); }
  bool Cts() const { return cts_.load(); }

 private:
  ChangeSignal ownLines_;  // the lines' signal of a port without a stop flag
  const ChangeSignal& lines_;
  const Watched<bool>* stop_;

 protected:
  // stop: the library's stop flag, which ends every wait of a transfer at once (none: only the
  // deadlines end them). The waits sleep on its signal, which the lines' changes raise too.
  explicit CommPort(const Watched<bool>* stop);
  ~CommPort() = default;

  // The modem status as it is now, into the CTS and DSR flags.
  void ReadLines();
  bool SetReadTimeout(std::uint32_t ms);
  bool Stopped() const { return stop_ != nullptr && stop_->load(); }
  // Until done() holds, the stop, or the deadline: done()'s last value.
  template <class Done>
  bool WaitForLines(std::uint64_t deadlineMs, Done done) {
    return lines_.WaitUntil(deadlineMs, [&] { return done() || Stopped(); }) && done();
  }
  // The bytes an earlier poll kept, into the front of dst: how many.
  std::size_t TakeLookAhead(std::span<std::uint8_t> dst);
  // Starts the watcher thread on body.
  void StartWatcher(std::function<void()> body);
  void DropLookAhead() { lookAheadCount_ = 0; }

  win::HANDLE handle_ = 0;
  std::atomic<bool> connected_{false};
  // Ends the watcher: set by Cleanup before the event wait is woken.
  Watched<bool> watcherStop_;
  ConnectionTable entries_;

 private:
  // Reads what the device holds now into room, without waiting (ReadFile's success).
  virtual bool ReadNow(std::span<std::uint8_t> room, win::DWORD* got) = 0;
  // A look at the device before a poll: false for a device in error.
  virtual bool PollReady() { return true; }
  // What the transport drops of an open device at clean-up.
  virtual void Forget() {}

  Watched<bool> cts_;
  Watched<bool> dsr_;
  std::thread watcher_;
  std::array<std::uint8_t, kLookAheadSize> lookAhead_{};
  std::size_t lookAheadCount_ = 0;
};

// The session's view of an attached port: its receives, sends and polls.
template <class Port>
class LineTransport : public Transport {
 public:
  explicit LineTransport(Port& port) : port_(port) {}
  int Recv(std::span<std::uint8_t> dst) override { return port_.Receive(dst, false); }
  int RecvShort(std::span<std::uint8_t> dst) override { return port_.Receive(dst, true); }
  int Send(std::span<const std::uint8_t> bytes) override { return port_.Send(bytes); }
  int Peek(std::span<std::uint8_t> dst) override {
    return port_.Poll(dst.size() > kLookAheadSize ? dst.first(kLookAheadSize) : dst);
  }

 private:
  Port& port_;
};

}  // namespace kiv::zly
