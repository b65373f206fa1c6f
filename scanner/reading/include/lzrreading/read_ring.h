// The nine-record read ring that the laser driver and the imager-backed reader library fill and
// their callers drain, record by record or byte by byte. The scanning thread stores while a
// caller takes, so every operation holds the ring's lock.
#pragma once

#include <cstdint>
#include "platform/base/locking.h"
#include "lzr/lzr_driver.h"

namespace kiv::lzr {

class ReadRing {
 public:
  ReadRing() = default;
  ReadRing(const ReadRing&) = delete;
  ReadRing& operator=(const ReadRing&) = delete;

  bool Full() const;
  // kOk, or kResourceMissing when the ring is full. length is at most kDataCapacity.
  std::int32_t Store(const std::uint8_t* data, std::uint32_t length, std::uint32_t codeValue);
  // The oldest record into data (kDataCapacity bytes); code -1 and length 0 when empty.
  void Take(std::uint8_t* data, std::int32_t* code, std::uint32_t* length);
  // The next byte of the oldest record with its code value; byte 0 and code -1 when empty.
  std::uint8_t TakeByte(std::int32_t* code);
  void Count(std::uint32_t* bytes, std::uint32_t* count) const;
  void Clear();
  LzrReadRing Snapshot() const;

 private:
  mutable kiv::Mutex lock_;
  LzrReadRing ring_ KIV_GUARDED_BY(lock_){};
};

}  // namespace kiv::lzr
