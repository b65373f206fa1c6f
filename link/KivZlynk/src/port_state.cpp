#include "kivzlynk/port_state.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kiv::zly {

bool CommandBuffer::Store(std::string_view line) {
  if (line.size() + 1 > kCommandBufferSize) return false;
  {
    MutexLock lock(mutex_);
    text_.assign(line);
    ++mark_;
  }
  changed_.Raise();
  return true;
}

CommandBuffer::Line CommandBuffer::CopyLine() const {
  MutexLock lock(mutex_);
  return {text_, mark_};
}

void CommandBuffer::Finish(std::uint64_t mark) {
  {
    MutexLock lock(mutex_);
    if (mark != mark_) return;
    text_.clear();
  }
  changed_.Raise();
}

std::string CommandBuffer::Copy() const {
  MutexLock lock(mutex_);
  return text_;
}

bool CommandBuffer::Empty() const {
  MutexLock lock(mutex_);
  return text_.empty();
}

bool CommandBuffer::StartsWithSlash() const {
  MutexLock lock(mutex_);
  return !text_.empty() && text_.front() == '/';
}

void CommandBuffer::Clear() {
  {
    MutexLock lock(mutex_);
    text_.clear();
  }
  changed_.Raise();
}

ZlyStatusRecord PortState::ReadStatus() const {
  kiv::MutexLock lock(recordsMutex);
  return status;
}

void PortState::SetStatus(std::uint32_t value) {
  kiv::MutexLock lock(recordsMutex);
  status.status = value;
}

std::uint32_t PortState::Status() const {
  kiv::MutexLock lock(recordsMutex);
  return status.status;
}

void PortState::SetFunction(std::uint32_t function) {
  kiv::MutexLock lock(recordsMutex);
  status.function = function;
}

void PortState::SetCommand(std::uint8_t command) {
  kiv::MutexLock lock(recordsMutex);
  error.command = command;
}

void PortState::ResetStatus() {
  kiv::MutexLock lock(recordsMutex);
  status = ZlyStatusRecord{};
  status.status = 2;  // ZLY_STS_END
}

void PortState::SetFileName(std::string_view name) {
  kiv::MutexLock lock(recordsMutex);
  const std::size_t n = std::min(name.size(), sizeof status.filename - 1);
  std::memcpy(status.filename, name.data(), n);
  std::memset(status.filename + n, 0, sizeof status.filename - n);
}

void PortState::ClearCounters() { SetCounters(0, 0, 0, 0); }

void PortState::SetCounters(std::uint32_t total, std::uint32_t totalDone, std::uint32_t data, std::uint32_t dataDone) {
  kiv::MutexLock lock(recordsMutex);
  status.total_count = total;
  status.total_done = totalDone;
  status.data_total = data;
  status.data_done = dataDone;
}

void PortState::SetFileCounters(std::uint32_t data, std::uint32_t dataDone) {
  kiv::MutexLock lock(recordsMutex);
  status.data_total = data;
  status.data_done = dataDone;
}

namespace {
std::uint32_t SaturatingAdd(std::uint32_t a, std::uint32_t b) {
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}
}  // namespace

void PortState::AddDone(std::uint32_t bytes) {
  kiv::MutexLock lock(recordsMutex);
  status.total_done = SaturatingAdd(status.total_done, bytes);
  status.data_done = SaturatingAdd(status.data_done, bytes);
}

}  // namespace kiv::zly
