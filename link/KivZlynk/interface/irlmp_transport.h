// The IrLMP transport of Windows NT 4.0: the PC drives the system's IrDA protocol library
// (irda32.dll, resolved by name) through its LMP, LM and IAS entry points. Each attempt starts
// IrLMP, binds an LSAP and registers the PC's IrCOMM IAS entry (Open), discovers a device,
// asks its IAS for the IrCOMM selector and connects (Discover, Connect); the link's bytes ride
// in IrLMP data frames behind IrCOMM's control-length byte. The library's callbacks arrive on
// irda32's threads and reach the session through flags and one pending frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kivzlynk/change_signal.h"
#include "kivzlynk/transport.h"
#include "platform/base/types.h"
#include "platform/base/unique_fd.h"

namespace kiv::zly {

inline constexpr int kIrlmpTimeout = -4;
inline constexpr int kIrlmpLost = -27;

class IrlmpTransport : public Transport {
 public:
  IrlmpTransport();
  ~IrlmpTransport() override;
  IrlmpTransport(const IrlmpTransport&) = delete;
  IrlmpTransport& operator=(const IrlmpTransport&) = delete;

  // Loads irda32.dll and resolves its entry points: 0, or -1.
  int Init();
  // Starts IrLMP, binds an LSAP, registers the IAS entry: 0, or -1.
  int Open();
  // The device count, -8 none, -1 refused.
  int Discover();
  // 0, -9 no selector, -6 the connection was refused.
  int Connect();
  // Disconnects, removes the IAS entry, releases the LSAP, shuts IrLMP down.
  void Disconnect();
  void Cleanup();
  std::string DeviceName() const;
  // A set flag ends every wait of a transfer (the library's stop): a lost connection.
  void StopOn(const Watched<bool>* stop) { stop_ = stop; }

  int Recv(std::span<std::uint8_t> dst) override { return Receive(dst, 60000); }
  int RecvShort(std::span<std::uint8_t> dst) override { return Receive(dst, 1000); }
  int Send(std::span<const std::uint8_t> bytes) override;
  // Poll mode of this transport gives nothing.
  int Peek(std::span<std::uint8_t>) override { return 0; }

  // The callbacks (called through the slot table).
  void OnDiscovered(std::uint32_t count, const void* device);
  void OnDisconnected();
  void OnReceived(const std::uint8_t* frame, std::size_t length, std::uintptr_t reference);
  void OnSent();
  void OnIasAnswer(const std::int32_t* values, std::size_t count);

 private:
  struct Entries;
  int Receive(std::span<std::uint8_t> dst, std::uint32_t limitMs);
  // Waits on the clock until a callback signals or the deadline passes.
  void WaitSignal(std::uint64_t deadline);
  void Signal();

  bool Stopped() const { return stop_ != nullptr && stop_->load(); }

  std::unique_ptr<Entries> entries_;
  const Watched<bool>* stop_ = nullptr;
  win::HMODULE module_ = 0;
  std::uint8_t lsap_ = 0;
  bool initialised_ = false;
  std::uint32_t iasObject_ = 0, iasAttribute_ = 0;
  std::vector<std::uint8_t> receiveArea_;
  UniqueFd signal_;  // eventfd the callbacks write
  mutable std::mutex mutex_;
  std::atomic<bool> connected_{false}, disconnected_{false}, sent_{false}, iasAnswered_{false};
  std::uint32_t deviceCount_ = 0;
  std::uint8_t address_[4] = {};
  std::string deviceName_;
  std::vector<std::int32_t> selectors_;
  // The pending received frame.
  bool pending_ = false;
  std::vector<std::uint8_t> frame_;
  std::size_t position_ = 0;
  std::uintptr_t reference_ = 0;
};

}  // namespace kiv::zly
