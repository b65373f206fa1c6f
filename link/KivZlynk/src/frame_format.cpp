#include "kivzlynk/frame_format.h"

#include <algorithm>

namespace kiv::zly {

std::uint16_t ReadLe16(const std::uint8_t* p) { return MakeWord(p[0], p[1]); }

std::uint32_t ReadLe32(const std::uint8_t* p) { return MakeDword(MakeWord(p[0], p[1]), MakeWord(p[2], p[3])); }

void WriteLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = LowByte(v);
  p[1] = HighByte(v);
}

void WriteLe32(std::uint8_t* p, std::uint32_t v) {
  WriteLe16(p, LowWord(v));
  WriteLe16(p + 2, HighWord(v));
}

std::uint16_t FrameDataLength(std::span<const std::uint8_t> frame) { return ReadLe16(frame.data() + kOffsetLength); }

std::size_t FrameLength(std::span<const std::uint8_t> frame) {
  return FrameDataLength(frame) + kFrameHeaderSize + kFrameCheckSize;
}

namespace {

// Every block of a transfer is summed twice (built and checked): fixed-size inner blocks let
// the compiler sum many bytes at once.
std::uint16_t SumOfHeaderAndData(std::span<const std::uint8_t> frame) {
  constexpr std::size_t kBlock = 64;
  const std::size_t end = kFrameHeaderSize + FrameDataLength(frame);
  const std::uint8_t* p = frame.data();
  std::uint32_t sum = 0;
  std::size_t i = 0;
  for (; i + kBlock <= end; i += kBlock) {
    std::uint16_t block = 0;  // 64 bytes of at most 255 fit 16 bits
    for (std::size_t j = 0; j < kBlock; ++j) block = static_cast<std::uint16_t>(block + p[i + j]);
    sum += block;
  }
  for (; i < end; ++i) sum += p[i];
  return static_cast<std::uint16_t>(sum);
}

}  // namespace

std::uint16_t ComputeCheck(std::span<const std::uint8_t> frame) {
  return static_cast<std::uint16_t>((SumOfHeaderAndData(frame) ^ 0xFFFF) + 1);
}

bool VerifyCheck(std::span<const std::uint8_t> frame) {
  const std::uint16_t check = ReadLe16(frame.data() + kFrameHeaderSize + FrameDataLength(frame));
  return static_cast<std::uint16_t>(SumOfHeaderAndData(frame) + check) == 0;
}

std::size_t SealFrame(std::span<std::uint8_t> buffer, std::uint8_t side, std::uint8_t letter, std::uint8_t subLetter,
                      std::uint16_t dataLength) {
  buffer[kOffsetSide] = side;
  buffer[kOffsetLetter] = letter;
  buffer[kOffsetSubLetter] = subLetter;
  WriteLe16(buffer.data() + kOffsetLength, dataLength);
  WriteLe16(buffer.data() + kFrameHeaderSize + dataLength, ComputeCheck(buffer));
  return FrameLength(buffer);
}

void WriteDateField(std::uint8_t* p, std::uint32_t packed) {
  p[0] = DateDay(packed);
  p[1] = DateMonth(packed);
  WriteLe16(p + 2, DateYear(packed));
}

std::uint32_t ReadDateField(const std::uint8_t* p) { return PackDate(p[0], p[1], ReadLe16(p + 2)); }

bool IsValidDate(std::uint32_t packed) {
  const auto day = DateDay(packed);
  const auto month = DateMonth(packed);
  return day >= 1 && day <= 31 && month >= 1 && month <= 12 && DateYear(packed) != 0;
}

bool IsValidTime(const TimeBytes& time) {
  return time[kTimeSecond] <= 59 && time[kTimeMinute] <= 59 && time[kTimeHour] <= 23;
}

std::string CopyField(std::span<const std::uint8_t> field) {
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  return std::string(field.begin(), end);
}

}  // namespace kiv::zly
