#include "lzrreading/read_ring.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kiv::lzr::ReadRing;

std::int32_t StoreText(ReadRing& ring, const std::string& text, std::uint32_t code) {
  return ring.Store(reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<std::uint32_t>(text.size()), code);
}

std::string TakeText(ReadRing& ring, std::int32_t* code) {
  std::uint8_t data[kiv::lzr::kDataCapacity];
  std::uint32_t length = 0;
  ring.Take(data, code, &length);
  return std::string(data, data + length);
}

TEST(ReadRing, NineRecordsWrapAroundInOrderAndATenthIsRefused) {
  ReadRing ring;
  for (int round = 0; round < 2; ++round) {  // the second round wraps the indexes
    for (int i = 0; i < 9; ++i) EXPECT_EQ(StoreText(ring, "R" + std::to_string(i), 0x8 + i), kiv::lzr::kOk);
    EXPECT_TRUE(ring.Full());
    EXPECT_EQ(StoreText(ring, "X", 1), kiv::lzr::kResourceMissing);
    std::uint32_t bytes = 0, count = 0;
    ring.Count(&bytes, &count);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(bytes, 18u);
    for (int i = 0; i < 9; ++i) {
      std::int32_t code = 0;
      EXPECT_EQ(TakeText(ring, &code), "R" + std::to_string(i));
      EXPECT_EQ(code, 0x8 + i);
    }
  }
  std::int32_t code = 0;
  EXPECT_EQ(TakeText(ring, &code), "");
  EXPECT_EQ(code, -1);
}

TEST(ReadRing, BytesAreTakenAcrossRecordsAndAPartlyTakenRecordCountsWhole) {
  ReadRing ring;
  StoreText(ring, "AB", 0x1);
  StoreText(ring, "C", 0x2);
  std::int32_t code = 0;
  EXPECT_EQ(ring.TakeByte(&code), 'A');
  EXPECT_EQ(code, 0x1);
  std::uint32_t bytes = 0, count = 0;
  ring.Count(&bytes, &count);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ring.TakeByte(&code), 'B');
  EXPECT_EQ(ring.TakeByte(&code), 'C');
  EXPECT_EQ(code, 0x2);
  EXPECT_EQ(ring.TakeByte(&code), 0);
  EXPECT_EQ(code, -1);

  StoreText(ring, "DE", 0x4);
  ring.TakeByte(&code);
  EXPECT_EQ(TakeText(ring, &code), "DE") << "taking a record starts it over";
  const auto snapshot = ring.Snapshot();
  EXPECT_EQ(snapshot.count, 0u);
  EXPECT_EQ(snapshot.bytePosition, 0u);
}

}  // namespace
