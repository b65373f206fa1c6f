// The byte layout of a link frame: 5-byte header (side, command letter, sub-letter, 16-bit data
// length), the data, and a 16-bit check; the byte orders of its fields and the encodings of
// dates and times inside frames. The same over every transport.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kiv::zly {

inline constexpr std::size_t kFrameHeaderSize = 5;
inline constexpr std::size_t kFrameCheckSize = 2;
inline constexpr std::size_t kMaxFrameData = 65000;
// One session buffer holds the largest frame; frames are built and received in place.
inline constexpr std::size_t kFrameBufferSize = kFrameHeaderSize + kMaxFrameData + kFrameCheckSize;
static_assert(kFrameBufferSize == 65007);

inline constexpr std::uint8_t kSideCommand = 1;  // command or data frame
inline constexpr std::uint8_t kSideReply = 0;    // short reply

inline constexpr std::size_t kOffsetSide = 0;
inline constexpr std::size_t kOffsetLetter = 1;
inline constexpr std::size_t kOffsetSubLetter = 2;
inline constexpr std::size_t kOffsetLength = 3;

// Packing helpers; multi-byte values travel least significant byte first.
constexpr std::uint16_t MakeWord(std::uint8_t low, std::uint8_t high) { return static_cast<std::uint16_t>(low | (high << 8)); }
constexpr std::uint32_t MakeDword(std::uint16_t low, std::uint16_t high) { return static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16); }
constexpr std::uint8_t LowByte(std::uint16_t w) { return static_cast<std::uint8_t>(w & 0xFF); }
constexpr std::uint8_t HighByte(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
constexpr std::uint16_t LowWord(std::uint32_t d) { return static_cast<std::uint16_t>(d & 0xFFFF); }
constexpr std::uint16_t HighWord(std::uint32_t d) { return static_cast<std::uint16_t>(d >> 16); }

std::uint16_t ReadLe16(const std::uint8_t* p);
std::uint32_t ReadLe32(const std::uint8_t* p);
void WriteLe16(std::uint8_t* p, std::uint16_t v);
void WriteLe32(std::uint8_t* p, std::uint32_t v);

// Data length n from the header; the whole frame is n + 7 bytes.
std::uint16_t FrameDataLength(std::span<const std::uint8_t> frame);
std::size_t FrameLength(std::span<const std::uint8_t> frame);

// Two's complement of the 16-bit sum of header and data (length field already set).
std::uint16_t ComputeCheck(std::span<const std::uint8_t> frame);
// Header and data plus the received check sum to 0 modulo 65536.
bool VerifyCheck(std::span<const std::uint8_t> frame);

// Writes the header and the check around data already in place at offset 5. The buffer must
// hold n + 7 bytes; returns the frame length.
std::size_t SealFrame(std::span<std::uint8_t> buffer, std::uint8_t side, std::uint8_t letter, std::uint8_t subLetter,
                      std::uint16_t dataLength);

// Dates: packed in memory as day << 24 | month << 16 | year; in a frame as day, month and the
// year as a 16-bit little-endian value.
constexpr std::uint32_t PackDate(std::uint8_t day, std::uint8_t month, std::uint16_t year) {
  return (static_cast<std::uint32_t>(day) << 24) | (static_cast<std::uint32_t>(month) << 16) | year;
}
constexpr std::uint8_t DateDay(std::uint32_t packed) { return static_cast<std::uint8_t>(packed >> 24); }
constexpr std::uint8_t DateMonth(std::uint32_t packed) { return static_cast<std::uint8_t>(packed >> 16); }
constexpr std::uint16_t DateYear(std::uint32_t packed) { return static_cast<std::uint16_t>(packed); }

inline constexpr std::size_t kDateFieldSize = 4;
inline constexpr std::size_t kTimeFieldSize = 3;
void WriteDateField(std::uint8_t* p, std::uint32_t packed);
std::uint32_t ReadDateField(const std::uint8_t* p);

// Time bytes in frame order: second, minute, hour.
using TimeBytes = std::array<std::uint8_t, 3>;
inline constexpr std::size_t kTimeSecond = 0;
inline constexpr std::size_t kTimeMinute = 1;
inline constexpr std::size_t kTimeHour = 2;

// "Not given" in the set-file-information frame.
inline constexpr std::uint32_t kNoDateField = 0xFFFFFFFF;
inline constexpr TimeBytes kNoTimeField{0xFF, 0xFF, 0xFF};

bool IsValidDate(std::uint32_t packed);
bool IsValidTime(const TimeBytes& time);

// The n bytes of a text field as a C text: what follows an embedded NUL is not part of it.
std::string CopyField(std::span<const std::uint8_t> field);

}  // namespace kiv::zly
