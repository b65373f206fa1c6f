#include "lzrreading/read_ring.h"

#include <algorithm>
#include <cstring>

namespace kiv::lzr {
namespace {

std::uint32_t Next(std::uint32_t index) { return index + 1 == kRingRecords ? 0 : index + 1; }

}  // namespace

bool ReadRing::Full() const {
  kiv::MutexLock guard(lock_);
  return ring_.count >= kRingRecords;
}

std::int32_t ReadRing::Store(const std::uint8_t* data, std::uint32_t length, std::uint32_t codeValue) {
  kiv::MutexLock guard(lock_);
  if (ring_.count >= kRingRecords) return kResourceMissing;
  LzrReadRecord& r = ring_.records[ring_.writeIndex];
  std::memset(r.data, 0, sizeof r.data);
  r.length = std::min(length, kDataCapacity);
  std::memcpy(r.data, data, r.length);
  r.codeValue = codeValue;
  ++ring_.count;
  ring_.writeIndex = Next(ring_.writeIndex);
  return kOk;
}

void ReadRing::Take(std::uint8_t* data, std::int32_t* code, std::uint32_t* length) {
  kiv::MutexLock guard(lock_);
  if (ring_.count == 0) {
    *code = -1;
    *length = 0;
    return;
  }
  const LzrReadRecord& r = ring_.records[ring_.readIndex];
  std::memcpy(data, r.data, kDataCapacity);
  *length = r.length;
  *code = static_cast<std::int32_t>(r.codeValue);
  --ring_.count;
  ring_.readIndex = Next(ring_.readIndex);
  ring_.bytePosition = 0;
}

std::uint8_t ReadRing::TakeByte(std::int32_t* code) {
  kiv::MutexLock guard(lock_);
  if (ring_.count == 0) {
    *code = -1;
    return 0;
  }
  const LzrReadRecord& r = ring_.records[ring_.readIndex];
  const std::uint8_t byte = ring_.bytePosition < kDataCapacity ? r.data[ring_.bytePosition] : 0;
  *code = static_cast<std::int32_t>(r.codeValue);
  if (++ring_.bytePosition >= r.length) {
    ring_.readIndex = Next(ring_.readIndex);
    --ring_.count;
    ring_.bytePosition = 0;
  }
  return byte;
}

void ReadRing::Count(std::uint32_t* bytes, std::uint32_t* count) const {
  kiv::MutexLock guard(lock_);
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0, index = ring_.readIndex; i < ring_.count; ++i, index = Next(index))
    sum += ring_.records[index].length;
  *bytes = sum;
  *count = ring_.count;
}

void ReadRing::Clear() {
  kiv::MutexLock guard(lock_);
  ring_ = LzrReadRing{};
}

LzrReadRing ReadRing::Snapshot() const {
  kiv::MutexLock guard(lock_);
  return ring_;
}

}  // namespace kiv::lzr
