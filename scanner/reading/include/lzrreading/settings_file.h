// The laser settings files: LZRDRV.ini (the options pair, written by the driver, read by the
// driver and by the imager-backed reader library) and LZRDecoder.ini (the plug-in decoder's
// codes, read only). ANSI text of "[section]" and "key=value" lines; values are decimal.
//
// Values travel through a row of 32-bit values (LzrIniValues) that stands between the file
// and the records; a key table maps each file key to its value.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "lzr/lzr_driver.h"
#include "lzr/lzr_options.h"

namespace kiv::lzr {

// LZRDRV.ini's values: 0 READCODE; 1 + 5k .. 5 + 5k MIN, MAX, OUTFORMAT, CHKD, CHKCH of
// symbology k; 86 READMODE ... 92 MULTISTEP; 93 CMPCNT ... 103 LEVEL; 104 BARWIDTH,
// 105 MARGINCHECK; 106 LEARNING.
inline constexpr std::size_t kIniValueCount = 107;
using IniValues = std::array<std::uint32_t, kIniValueCount>;

// LZRDecoder.ini's values: per plug-in code n (0-7) ENABLE, MIN, MAX, OUTFORMAT, CHKD, CHKCH,
// RETURN at 7n .. 7n + 6.
inline constexpr std::size_t kPluginCodes = 8;
inline constexpr std::size_t kPluginValueCount = 7 * kPluginCodes;

struct KeyRow {
  std::string_view section;  // empty: the key counts in any section
  std::string_view key;
  std::uint16_t value;       // index into the values
  bool written;              // written by the writer (old aliases are only read)
  std::int32_t feature;      // written only while this feature is supported; -1 none
};

struct KeyTable {
  std::span<const KeyRow> rows;
  std::size_t valueCount;
  // The widest value index's field can hold (byte fields hold 255).
  std::uint32_t (*limit)(std::size_t value);
};

const KeyTable& SettingsKeys();  // LZRDRV.ini: 141 rows
const KeyTable& PluginKeys();    // LZRDecoder.ini: 56 rows

// Reads the file over the values: keys missing from the file keep their values. Returns 0,
// kFileNotAvailable when the file cannot be opened, or -2 for a malformed file (the values read
// before the bad line stay). A value wider than its field, or than 32 bits, is refused: the
// value keeps what it held.
std::int32_t ReadSettingsFile(std::u16string_view path, const KeyTable& table, std::span<std::uint32_t> values);
// The text to parse, from bytes (the fuzz entry and the file reader share it).
std::int32_t ParseSettingsText(std::string_view text, const KeyTable& table, std::span<std::uint32_t> values);

// The file text of the written rows (those of a supported feature).
std::string SettingsText(const KeyTable& table, std::span<const std::uint32_t> values,
                         bool (*featureSupported)(std::int32_t feature));
// Writes the text to a temporary file beside the path, checks every write and renames it over
// the path: 0, or kFileNotAvailable with the old file left as it was.
std::int32_t WriteSettingsFile(std::u16string_view path, std::string_view text);

// Record <-> values. To the record writes only the fields that have values, each cut to its
// width; the reserved bytes keep what they held.
IniValues ValuesOf(const LzrOptions& options, const LzrCustomise& customise);
void ApplyValues(const IniValues& values, LzrOptions& options, LzrCustomise& customise);

}  // namespace kiv::lzr
