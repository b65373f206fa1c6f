// Validation of a received frame: the frame kinds the PC accepts from the terminal, their field
// checks in the order that decides the code, and the parsed-frame record they fill.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "kivzlynk/frame_format.h"

namespace kiv::zly {

inline constexpr std::size_t kMaxFrameText = 4088;
inline constexpr std::size_t kZParamSize = 26;
inline constexpr std::size_t kZHeaderSize = 34;
inline constexpr std::size_t kZMaxPayload = 2000;
inline constexpr std::size_t kFileHeaderFixedSize = 12;
inline constexpr std::size_t kIdentitySize = 5;
inline constexpr std::uint8_t kProtocolVersion = '1';
// Largest size a file header or announcement may carry.
inline constexpr std::uint32_t kMaxAnnouncedSize = 0xFFFE0001;

inline constexpr std::uint8_t kBlockMore = 0xF0;
inline constexpr std::uint8_t kBlockLast = 0xF1;

// Fields of a data frame Z that the library passes on without interpreting them.
struct DataFrameFields {
  std::uint8_t eot = 0;
  std::uint8_t pCode = 0;
  std::uint8_t sCmd = 0;
  std::uint32_t tLen = 0;
  std::uint8_t pType = 0;
  std::string cParam;  // at most 26 bytes
};

// The session's record of the last accepted frame. Only the fields of its kind are set.
struct ParsedFrame {
  std::uint8_t side = 0;
  std::uint8_t letter = 0;
  std::uint8_t subLetter = 0;
  std::uint16_t length = 0;
  std::uint16_t count = 0;         // St files, D names, X session number
  std::uint32_t size = 0;          // St total bytes, file header size, C capacity
  std::uint32_t freeSpace = 0;     // C
  std::uint8_t condition = 0;      // C: 0 formatted, 1 unformatted, 2 no disk
  std::uint32_t date = 0;          // packed
  TimeBytes time{};                // second, minute, hour
  std::uint8_t attributes = 0;     // file header
  std::uint8_t overwrite = 0;      // St
  std::uint8_t blockNumber = 0;    // Sd, Ad
  std::uint8_t endFlag = 0;        // Sd, Ad
  std::uint8_t detail = 0;         // E
  std::uint8_t category = 0;       // E
  std::array<std::uint8_t, 2> replyBytes{};          // short replies
  std::array<std::uint8_t, kIdentitySize> identity{};  // X
  DataFrameFields z;
  std::string text;                        // names, requests, identification name
  std::span<const std::uint8_t> payload;   // block or Z data, inside the checked buffer
  std::uint16_t check = 0;
};

// Validates frame (header, data, check in place) and fills out: 0 or a link error code. The
// side byte is judged first (36), then the letter (30) and sub-letter (31), then the kind's
// length (39) and fields, and the check (33) last.
int CheckFrame(std::span<const std::uint8_t> frame, ParsedFrame& out);

// The last Z frame received on a port, as the application fetches it.
struct ZlyDataRecord {
  std::uint32_t length = 0;
  std::array<std::uint8_t, kZMaxPayload> data{};
  std::array<char, kZParamSize + 1> cParam{};
  std::uint8_t eot = 0;
  std::uint8_t pCode = 0;
  std::uint8_t sCmd = 0;
  std::uint32_t tLen = 0;
  std::uint8_t pType = 0;
};
void StoreDataFrame(const ParsedFrame& frame, ZlyDataRecord& record);

}  // namespace kiv::zly
