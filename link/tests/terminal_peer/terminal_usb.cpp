#include "terminal_usb.h"

#include <algorithm>

namespace termpeer {
namespace {

constexpr std::size_t kChunk = 4096;
constexpr std::size_t kHeader = 5;

}  // namespace

Frame UsbOpening(std::uint16_t session) {
  return Identification(session, {'1', 'A', 'T', 0x00, 'W'}, "USB-TERMINAL-01");
}

UsbTerminalEnd::UsbTerminalEnd(kiv::UniqueFd line) : TerminalRelay(std::move(line)) { Start(); }

UsbTerminalEnd::~UsbTerminalEnd() { Finish(); }

void UsbTerminalEnd::AnswerMore(int chunk, std::uint16_t notTaken) {
  std::lock_guard lock(mutex_);
  more_[chunk] = {notTaken, false};
}

void UsbTerminalEnd::AnswerCount(int chunk, std::uint16_t count) {
  std::lock_guard lock(mutex_);
  more_[chunk] = {count, true};
}

std::vector<std::size_t> UsbTerminalEnd::Chunks() const {
  std::lock_guard lock(mutex_);
  return chunks_;
}

bool UsbTerminalEnd::FromLine(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    if (awaitingGo_) {
      // The PC's "0" after an "M": the count of what was not taken follows.
      if (b == '0') {
        awaitingGo_ = false;
        const std::uint8_t count[2] = {static_cast<std::uint8_t>(notTaken_), static_cast<std::uint8_t>(notTaken_ >> 8)};
        if (!ToLine(count, 2)) return false;
      }
      continue;
    }
    chunk_.push_back(b);
    if (frameLeft_ == 0) {
      if (chunk_.size() < kHeader) continue;
      frameLeft_ = kHeader + (chunk_[3] | (chunk_[4] << 8)) + 2;
      chunkSize_ = std::min(frameLeft_, kChunk);
    }
    if (chunk_.size() < chunkSize_) continue;
    std::uint16_t notTaken = 0;
    {
      std::lock_guard lock(mutex_);
      chunks_.push_back(chunk_.size());
      const auto it = more_.find(static_cast<int>(chunks_.size()));
      if (it != more_.end()) {
        notTaken = it->second.asIs ? it->second.count
                                   : std::min<std::uint16_t>(it->second.count, static_cast<std::uint16_t>(chunk_.size()));
      }
    }
    // The answer goes out before the simulator sees the bytes, so it precedes any reply.
    const std::size_t taken = chunk_.size() - std::min<std::size_t>(notTaken, chunk_.size());
    if (notTaken == 0) {
      const std::uint8_t r = 'R';
      if (!ToLine(&r, 1)) return false;
    } else {
      const std::uint8_t m = 'M';
      if (!ToLine(&m, 1)) return false;
      awaitingGo_ = true;
      notTaken_ = notTaken;
    }
    if (!ToSimulator(chunk_.data(), taken)) return false;
    frameLeft_ -= taken;
    chunk_.clear();
    chunkSize_ = std::min(frameLeft_, kChunk);
  }
  return true;
}

}  // namespace termpeer
