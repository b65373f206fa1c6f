// The way a read goes out: reformatted by its symbology's OUTFORMAT, CHKD and CHKCH settings,
// the ENDCODE terminator appended, and its code value (the symbology's mask bit) for the ring.
// The laser driver and the imager-backed reader library share these rules; the imager differs
// in two of them (FormatRules::Imager).
#pragma once

#include <array>
#include <cstdint>

#include "lzr/lzr_driver.h"
#include "lzr/lzr_options.h"

namespace kiv::lzr {

// A read on its way out. Imager texts are longer than a record, so the working text holds more;
// a text longer than a record (with its terminator) is dropped, never stored cut.
struct ReadText {
  static constexpr std::uint32_t kCapacity = 1024;
  std::array<std::uint8_t, kCapacity> data{};
  std::uint32_t length = 0;
  bool FitsRecord() const { return length <= kDataCapacity; }
};

// The parts of a Code 128 message that arrive as result code 23, kept until the last part.
struct AppendBuffer {
  std::array<std::uint8_t, kDataCapacity> data{};
  std::uint16_t length = 0;
  bool broken = false;  // a part did not fit: the message cannot be output whole
  void Clear() { *this = AppendBuffer{}; }
};

enum class FormatRules { Laser, Imager };

enum class Formatted {
  Output,    // go on with the terminator and the route
  PartKept,  // a Code 128 part, kept for the message's last part: nothing goes out
  TooLong,   // the message does not fit a record: dropped
};

inline constexpr std::uint32_t kCode128MessageLimit = 98;

Formatted FormatRead(ReadText& read, std::int32_t code, const LzrOptions& options, AppendBuffer& append,
                     FormatRules rules);

// The terminator bytes of an ENDCODE (none for 4 or an unknown value).
std::uint32_t TerminatorLength(std::uint8_t endCode);
// False when the text with its terminator no longer fits the working text.
bool AppendTerminator(ReadText& read, std::uint8_t endCode);

// The code value of a result code; plug-in codes 257 to 264 take the RETURN of their record.
using PluginReturns = std::array<std::uint32_t, 8>;
std::uint32_t CodeValue(std::int32_t code, const PluginReturns& pluginReturns);

}  // namespace kiv::lzr
