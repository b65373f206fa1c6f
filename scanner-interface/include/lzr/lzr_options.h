// The laser reader settings records: the 252-byte options record that the laser driver keeps and
// hands to the decoder by pointer, the 1152-byte decoder customise table, the image that joins
// them, and the per-symbology record. Byte layouts are fixed (little-endian, stored in files and a
// shared mapping), so every field sits at its offset and the sizes are checked below.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kiv::lzr {

// Symbology index k; the code-mask bit of symbology k is 1 << k.
enum class Symbology : std::uint8_t {
  Code39 = 0,
  Nw7 = 1,
  WpcAddon = 2,  // EAN-13 / EAN-8 / UPC-A with add-on
  Wpc = 3,       // EAN-13 / EAN-8 / UPC-A
  UpcEAddon = 4,
  UpcE = 5,
  Industrial2of5 = 6,
  Interleaved2of5 = 7,
  Code93 = 8,
  Code128 = 9,
  Msi = 10,
  Iata2of5 = 11,
  DataBar14 = 12,
  DataBarLimited = 13,
  DataBarExpanded = 14,
  DataBar14Stacked = 15,
  DataBarExpandedStacked = 16,
};
inline constexpr std::size_t kSymbologyCount = 17;

constexpr std::uint32_t MaskOf(Symbology s) { return 1u << static_cast<unsigned>(s); }

// One symbology's settings.
struct LzrCodeOption {
  std::uint8_t reserved;   // 0xFF in the defaults, never read
  std::uint8_t min;        // MIN: shortest accepted data length
  std::uint8_t max;        // MAX: longest accepted data length
  std::uint8_t outFormat;  // OUTFORMAT
  std::uint8_t chkd;       // CHKD: check-digit mode
  std::uint8_t chkch;      // CHKCH: whether the check character is sent
};
static_assert(sizeof(LzrCodeOption) == 6);

struct LzrOptions {
  std::uint32_t readCode;                       // READCODE: code mask
  LzrCodeOption codes[kSymbologyCount];         // symbology k at byte 4 + 6k
  std::uint8_t reservedGroups[84];              // 14 groups of 0xFF and five zeros
  std::uint8_t reservedRanges[6];               // 0xFF and five zeros
  std::uint8_t readMode;                        // READMODE 0-5
  std::uint8_t gain;                            // GAIN 0-3 or 128
  std::uint8_t buzzer;                          // BUZZER 0/1
  std::uint8_t ledCtrl;                         // LEDCTRL 0-2
  std::uint8_t outBuff;                         // OUTBUFF 0, 2, 3, 4
  std::uint8_t endCode;                         // ENDCODE 0-4
  std::uint8_t multiStep;                       // MULTISTEP 0/1
  std::uint8_t reserved203;
  std::uint32_t cmpCnt;                         // CMPCNT
  std::uint32_t readCnt;                        // READCNT
  std::uint32_t scanTime;                       // SCANTIME (s)
  std::uint32_t filterMode;                     // FILTERMODE bits
  std::uint32_t filterCnt;                      // FILTERCNT (s)
  std::uint32_t learning;                       // LEARNING 0/1
  std::uint32_t vibrator;                       // VIBRATOR 0/1
  std::uint32_t key;                            // KEY: trigger-key mask
  std::uint32_t swing;                          // SWING 0-3
  std::uint32_t focus;                          // FOCUS 0/1
  std::uint32_t notification;                   // NOTIFICATION bits
  std::uint32_t level;                          // LEVEL: decode level

  const LzrCodeOption& Code(Symbology s) const { return codes[static_cast<unsigned>(s)]; }
  LzrCodeOption& Code(Symbology s) { return codes[static_cast<unsigned>(s)]; }
};
static_assert(sizeof(LzrOptions) == 252);
static_assert(offsetof(LzrOptions, codes) == 4);
static_assert(offsetof(LzrOptions, reservedGroups) == 106);
static_assert(offsetof(LzrOptions, reservedRanges) == 190);
static_assert(offsetof(LzrOptions, readMode) == 196);
static_assert(offsetof(LzrOptions, reserved203) == 203);
static_assert(offsetof(LzrOptions, cmpCnt) == 204);
static_assert(offsetof(LzrOptions, learning) == 224);
static_assert(offsetof(LzrOptions, level) == 248);

// The decoder customise table; opaque but for the two words the decoder reads.
struct LzrCustomise {
  std::uint8_t opaque[1028];
  std::uint32_t barWidth;     // BARWIDTH: bar-width adjustment choice 0-8
  std::uint32_t marginCheck;  // MARGINCHECK: tolerance set 0-3
  std::uint8_t rest[116];
};
static_assert(sizeof(LzrCustomise) == 1152);
static_assert(offsetof(LzrCustomise, barWidth) == 1028);
static_assert(offsetof(LzrCustomise, marginCheck) == 1032);

// The settings image (also the layout of the driver's shared mapping).
struct LzrSettingsImage {
  LzrOptions options;
  LzrCustomise customise;
};
static_assert(sizeof(LzrSettingsImage) == 1404);
static_assert(offsetof(LzrSettingsImage, customise) == 252);

// Default MIN, MAX, OUTFORMAT, CHKD, CHKCH per symbology index.
inline constexpr std::array<LzrCodeOption, kSymbologyCount> kDefaultCodeOptions{{
    {0xFF, 2, 52, 0, 0, 1},   // Code 39
    {0xFF, 2, 63, 0, 0, 0},   // NW-7
    {0xFF, 10, 18, 0, 1, 1},  // WPC add-on
    {0xFF, 8, 13, 0, 1, 1},   // WPC
    {0xFF, 9, 12, 0, 1, 1},   // UPC-E add-on
    {0xFF, 7, 7, 0, 1, 1},    // UPC-E
    {0xFF, 2, 67, 0, 1, 1},   // industrial 2 of 5
    {0xFF, 4, 94, 0, 1, 1},   // interleaved 2 of 5
    {0xFF, 3, 70, 0, 1, 0},   // Code 93
    {0xFF, 2, 98, 0, 1, 0},   // Code 128
    {0xFF, 1, 57, 0, 1, 1},   // MSI
    {0xFF, 4, 65, 0, 0, 1},   // IATA 2 of 5
    {0xFF, 14, 14, 0, 1, 1},  // DataBar-14
    {0xFF, 14, 14, 0, 1, 1},  // DataBar Limited
    {0xFF, 1, 74, 0, 1, 1},   // DataBar Expanded
    {0xFF, 14, 14, 0, 1, 1},  // DataBar-14 Stacked
    {0xFF, 1, 74, 0, 1, 1},   // DataBar Expanded Stacked
}};

constexpr LzrOptions DefaultLzrOptions() {
  LzrOptions o{};
  o.readCode = 0x1FFFF;
  for (std::size_t k = 0; k < kSymbologyCount; ++k) o.codes[k] = kDefaultCodeOptions[k];
  for (std::size_t g = 0; g < 14; ++g) o.reservedGroups[g * 6] = 0xFF;
  o.reservedRanges[0] = 0xFF;
  o.readMode = 1;
  o.gain = 0;
  o.buzzer = 1;
  o.ledCtrl = 2;
  o.outBuff = 0;
  o.endCode = 4;
  o.multiStep = 0;
  o.cmpCnt = 3;
  o.readCnt = 1;
  o.scanTime = 3;
  o.filterMode = 0;
  o.filterCnt = 3;
  o.learning = 0;
  o.vibrator = 0;
  o.key = 0x103;
  o.swing = 0;
  o.focus = 0;
  o.notification = 1;
  o.level = 1;
  return o;
}

}  // namespace kiv::lzr
