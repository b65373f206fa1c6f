#include "comm_port.h"

#include <algorithm>
#include <cstring>

#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/devices/comm.h"

namespace kiv::zly {

int ConnectionTable::Take() {
  for (std::size_t i = 0; i < used_.size(); ++i) {
    if (!used_[i]) {
      used_[i] = true;
      return static_cast<int>(i) + 1;
    }
  }
  return kSerialNoFreeEntry;
}

CommPort::CommPort(const Watched<bool>* stop)
    : lines_(stop != nullptr ? stop->signal() : ownLines_),
      stop_(stop),
      watcherStop_(lines_, false),
      cts_(lines_, false),
      dsr_(lines_, false) {}

void CommPort::ReadLines() {
  win::DWORD status = 0;
  if (!win::GetCommModemStatus(handle_, &status)) return;
  cts_ = (status & win::MS_CTS_ON) != 0;
  dsr_ = (status & win::MS_DSR_ON) != 0;
}

bool CommPort::SetReadTimeout(std::uint32_t ms) {
  const win::COMMTIMEOUTS timeouts{0, 0, ms, 0, ms};
  return win::SetCommTimeouts(handle_, &timeouts) != 0;
}

std::size_t CommPort::TakeLookAhead(std::span<std::uint8_t> dst) {
  const std::size_t kept = std::min(dst.size(), lookAheadCount_);
  std::memcpy(dst.data(), lookAhead_.data(), kept);
  std::memmove(lookAhead_.data(), lookAhead_.data() + kept, lookAheadCount_ - kept);
  lookAheadCount_ -= kept;
  return kept;
}

void CommPort::StartWatcher(std::function<void()> body) {
  watcherStop_ = false;
  watcher_ = std::thread([body = std::move(body), reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    body();
  });
}

int CommPort::Poll(std::span<std::uint8_t> dst) {
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  if (dst.empty() || dst.size() > kLookAheadSize) return kSerialBadArgument;
  if (!Dsr()) return kSerialDsrLost;
  if (!PollReady()) return kSerialPortError;
  if (lookAheadCount_ < dst.size()) {
    win::DWORD n = 0;
    const auto room = std::span(lookAhead_).subspan(lookAheadCount_, dst.size() - lookAheadCount_);
    const bool read = ReadNow(room, &n);
    SetReadTimeout(1000);
    if (!read) return kSerialPortError;
    lookAheadCount_ += n;
  }
  const std::size_t n = std::min(dst.size(), lookAheadCount_);
  std::memcpy(dst.data(), lookAhead_.data(), n);
  return static_cast<int>(n);
}

int CommPort::Disconnect(int entry, int closeMode) {
  if (handle_ != 0) {
    if (closeMode == 1) WaitForLines(kiv::clock::DeadlineAfter(11000), [this] { return !Dsr(); });
    win::EscapeCommFunction(handle_, win::CLRRTS);
    win::EscapeCommFunction(handle_, win::CLRDTR);
  }
  if (!entries_.Used(entry)) return kSerialEntryNotUsed;
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  entries_.Release(entry);
  lookAheadCount_ = 0;
  return 1;
}

void CommPort::Cleanup() {
  if (handle_ == 0) return;
  win::PurgeComm(handle_, win::PURGE_TXABORT | win::PURGE_RXABORT | win::PURGE_TXCLEAR | win::PURGE_RXCLEAR);
  connected_ = false;
  watcherStop_ = true;
  win::SetCommMask(handle_, 0);  // wakes a watcher's event wait
  if (watcher_.joinable()) watcher_.join();
  win::CloseHandle(handle_);
  handle_ = 0;
  Forget();
  entries_.Clear();
}

}  // namespace kiv::zly
