#include "option_tables.h"

#include <cstring>
#include <initializer_list>

namespace kiv::lzrmw {
namespace {

constexpr std::uint8_t kEnd = 0xFF;
constexpr std::uint32_t kEndWord = 0xFFFFFFFFu;
constexpr std::size_t kBlock = 72;
constexpr std::size_t kList = 24;
constexpr std::size_t kByteOptionLists = 2304;
constexpr std::size_t kWordOptions = 2368;

struct SymbologyLists {
  std::initializer_list<std::uint8_t> outFormat, chkd, chkch;
};
const std::array<SymbologyLists, lzr::kSymbologyCount>& Lists() {
  static const std::array<SymbologyLists, lzr::kSymbologyCount> lists{{
      {{0, 1, 2, 3}, {0, 1}, {0, 1}},                                     // Code 39
      {{0, 1}, {0, 1}, {0, 1}},                                           // NW-7
      {{0, 1}, {0, 1}, {1}},                                              // WPC add-on
      {{0, 1, 14}, {0, 1}, {1}},                                          // WPC
      {{0, 1}, {0, 1}, {0, 1}},                                           // UPC-E add-on
      {{0, 1, 2}, {0, 1}, {0, 1}},                                        // UPC-E
      {{}, {0, 1}, {0, 1}},                                               // industrial 2 of 5
      {{}, {0, 1}, {0, 1}},                                               // interleaved 2 of 5
      {{}, {0, 1}, {0}},                                                  // Code 93
      {{0, 4, 8, 32, 16, 20, 24, 48, 2, 6, 10, 34, 64, 128, 192}, {0, 1}, {0}},  // Code 128
      {{}, {0, 1, 2, 3}, {0, 1}},                                         // MSI
      {{}, {0, 1, 2, 3, 4}, {1}},                                         // IATA 2 of 5
      {{0, 1}, {1}, {1}},                                                 // DataBar-14
      {{0, 1}, {1}, {1}},                                                 // DataBar Limited
      {{}, {1}, {1}},                                                     // DataBar Expanded
      {{0, 1}, {1}, {1}},                                                 // DataBar-14 Stacked
      {{}, {1}, {1}},                                                     // DataBar Expanded Stacked
  }};
  return lists;
}

void PutList(std::uint8_t* at, std::size_t room, std::initializer_list<std::uint8_t> values) {
  std::memset(at, kEnd, room);
  std::size_t i = 0;
  for (std::uint8_t v : values) at[i++] = v;
}

void PutWord(std::uint8_t* at, std::uint32_t word) { std::memcpy(at, &word, 4); }

std::array<std::uint8_t, lzr::kSelectableValuesSize> BuildSelectable() {
  std::array<std::uint8_t, lzr::kSelectableValuesSize> t{};
  std::memset(t.data(), kEnd, kByteOptionLists);  // blocks 17 to 31 stay empty lists
  for (std::size_t k = 0; k < lzr::kSymbologyCount; ++k) {
    const SymbologyLists& l = Lists()[k];
    PutList(t.data() + k * kBlock, kList, l.outFormat);
    PutList(t.data() + k * kBlock + kList, kList, l.chkd);
    PutList(t.data() + k * kBlock + 2 * kList, kList, l.chkch);
  }
  // READMODE, GAIN, BUZZER, LEDCTRL, OUTBUFF, ENDCODE, MULTISTEP, byte 203.
  const std::array<std::initializer_list<std::uint8_t>, 8> bytes{{{0, 1}, {0, 1, 2, 3}, {0, 1}, {0, 1, 2}, {0, 3, 4},
                                                                  {0, 1, 2, 3, 4}, {0, 1}, {}}};
  for (std::size_t i = 0; i < bytes.size(); ++i) PutList(t.data() + kByteOptionLists + 8 * i, 8, bytes[i]);
  // The u32 options 204 to 248 in offset order: a range {min, max} or a list of eight words.
  struct WordOption {
    bool range;
    std::initializer_list<std::uint32_t> values;
  };
  const std::array<WordOption, 12> words{{
      {true, {1, 9}},           // CMPCNT
      {true, {1, 9}},           // READCNT
      {true, {1, 9}},           // SCANTIME
      {false, {0, 1, 2, 3}},    // FILTERMODE
      {true, {1, 8}},           // FILTERCNT
      {false, {0, 1}},          // LEARNING
      {false, {0, 1}},          // VIBRATOR
      {false, {}},              // KEY
      {false, {0, 1, 2, 3}},    // SWING
      {false, {0, 1}},          // FOCUS
      {false, {}},              // NOTIFICATION
      {false, {0, 1}},          // LEVEL
  }};
  std::size_t at = kWordOptions;
  for (const WordOption& w : words) {
    const std::size_t slots = w.range ? 2 : 8;
    for (std::size_t i = 0; i < slots; ++i) PutWord(t.data() + at + 4 * i, kEndWord);
    std::size_t i = 0;
    for (std::uint32_t v : w.values) PutWord(t.data() + at + 4 * i++, v);
    at += 4 * slots;
  }
  for (; at + 4 < t.size(); at += 4) PutWord(t.data() + at, kEndWord);
  PutWord(t.data() + t.size() - 4, 0);
  return t;
}

lzr::LzrOptions BuildRanges() {
  lzr::LzrOptions r{};
  std::memset(&r, 0, sizeof r);
  r.readCode = 0x1FFFF;
  constexpr std::array<std::array<std::uint8_t, 2>, lzr::kSymbologyCount> lengths{{
      {2, 52}, {2, 63}, {255, 255}, {255, 255}, {255, 255}, {255, 255}, {2, 67}, {4, 94}, {1, 70},
      {1, 98}, {1, 57}, {1, 65}, {255, 255}, {255, 255}, {1, 74}, {255, 255}, {1, 74},
  }};
  for (std::size_t k = 0; k < lzr::kSymbologyCount; ++k) {
    r.codes[k].min = lengths[k][0];
    r.codes[k].max = lengths[k][1];
  }
  // The lengths allowed when a code is the only one enabled: interleaved 2 of 5, NW-7, Code 39.
  constexpr std::array<std::uint8_t, 6> single{2, 94, 1, 63, 1, 52};
  std::memcpy(r.reservedRanges, single.data(), single.size());
  r.key = 379;  // the trigger keys this driver supports
  return r;
}

struct FeatureRange {
  std::uint32_t first, last;
};
constexpr std::array<FeatureRange, 9> kSupported{{
    {7, 12}, {39, 40}, {81, 93}, {95, 101}, {104, 112}, {141, 141}, {159, 159}, {166, 167}, {0, 0}}};

}  // namespace

const lzr::LzrOptions& OptionRanges() {
  static const lzr::LzrOptions ranges = BuildRanges();
  return ranges;
}

const std::array<std::uint8_t, lzr::kSelectableValuesSize>& SelectableValues() {
  static const auto table = BuildSelectable();
  return table;
}

bool ChkdSelectable(std::size_t symbology, std::uint8_t value, std::uint32_t* onlyValue) {
  const std::uint8_t* list = SelectableValues().data() + symbology * kBlock + kList;
  std::size_t n = 0;
  bool found = false;
  for (; n < kList && list[n] != kEnd; ++n) found = found || list[n] == value;
  if (onlyValue != nullptr) *onlyValue = n == 1 ? list[0] : kEndWord;
  return found;
}

std::int32_t FeatureAnswer(std::uint32_t id) {
  for (const FeatureRange& r : kSupported)
    if (r.last != 0 && id >= r.first && id <= r.last) return lzr::kOk;
  return lzr::kNotSupported;
}

bool FeatureSupported(std::int32_t id) { return id >= 0 && FeatureAnswer(static_cast<std::uint32_t>(id)) == lzr::kOk; }

}  // namespace kiv::lzrmw
