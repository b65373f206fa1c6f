#include "lzrreading/read_format.h"

#include <algorithm>
#include <cstring>

namespace kiv::lzr {
namespace {

constexpr std::int32_t kAddon2 = 0x4000;
constexpr std::int32_t kAddon5 = 0x2000;
constexpr std::int32_t kCode128Part = 23;
constexpr std::int32_t kCode128 = 13;
constexpr std::int32_t kFirstPluginCode = 257;
constexpr std::int32_t kLastPluginCode = 264;

struct CodeRow {
  std::int32_t code;
  std::uint32_t value;
};
constexpr std::array<CodeRow, 20> kCodeValues{{
    {1, 0x8},    {2, 0x8},    {3, 0x8},    {4, 0x8},     {5, 0x8},     {6, 0x8},     {15, 0x8},
    {7, 0x20},   {8, 0x1},    {9, 0x2},    {10, 0x40},   {11, 0x80},   {12, 0x100},  {13, 0x200},
    {14, 0x400}, {16, 0x800}, {17, 0x1000}, {24, 0x1000}, {18, 0x2000}, {19, 0x4000},
}};
// Result code 25 (DataBar Expanded Stacked) reads as DataBar Expanded.
constexpr CodeRow kStackedExpanded{25, 0x4000};

void InsertFront(ReadText& r, std::uint32_t count, std::uint8_t byte) {
  count = std::min(count, ReadText::kCapacity - r.length);
  std::memmove(r.data.data() + count, r.data.data(), r.length);
  std::fill_n(r.data.begin(), count, byte);
  r.length += count;
}

void EraseAt(ReadText& r, std::uint32_t position) {
  if (position >= r.length) return;
  std::memmove(r.data.data() + position, r.data.data() + position + 1, r.length - position - 1);
  --r.length;
}

void DropFirst(ReadText& r) { EraseAt(r, 0); }

void DropFirstAndLast(ReadText& r) {
  if (r.length < 2) return;
  DropFirst(r);
  --r.length;
}

// A 13-digit EAN-13 or 8-digit EAN-8 made 14 digits wide.
void RightAlign14(ReadText& r, std::uint8_t outFormat) {
  if (((outFormat & 8) != 0 && r.length == 13) || ((outFormat & 4) != 0 && r.length == 8))
    InsertFront(r, 14 - r.length, '0');
}

// Drops the check digit (position 7) unless it is to be sent, then the number system digit when
// asked.
void ShortenUpcE(ReadText& r, const LzrCodeOption& o) {
  if (o.chkch == 0) EraseAt(r, 7);
  if (o.outFormat == 1) DropFirst(r);
}

Formatted AppendCode128(ReadText& r, AppendBuffer& append, bool last) {
  if (append.broken || append.length + r.length > kCode128MessageLimit) {
    if (last) {
      append.Clear();
      return Formatted::TooLong;
    }
    append.broken = true;
    return Formatted::PartKept;
  }
  std::memcpy(append.data.data() + append.length, r.data.data(), r.length);
  append.length = static_cast<std::uint16_t>(append.length + r.length);
  if (!last) return Formatted::PartKept;
  std::memcpy(r.data.data(), append.data.data(), append.length);
  r.length = append.length;
  append.Clear();
  return Formatted::Output;
}

}  // namespace

Formatted FormatRead(ReadText& r, std::int32_t code, const LzrOptions& o, AppendBuffer& append, FormatRules rules) {
  const LzrCodeOption& wpc = o.Code(Symbology::Wpc);
  const LzrCodeOption& upce = o.Code(Symbology::UpcE);
  const bool code128Messages = (o.Code(Symbology::Code128).outFormat & 0x40) != 0;
  if (code == kCode128Part) return code128Messages ? AppendCode128(r, append, false) : Formatted::PartKept;

  switch (code) {
    case 1: case 2: case 4: case 5: case 6:
      RightAlign14(r, wpc.outFormat);
      break;
    case 3:
      if (rules == FormatRules::Imager) {
        InsertFront(r, (wpc.outFormat & 2) != 0 ? 2 : 1, '0');
      } else if ((wpc.outFormat & 2) != 0) {
        InsertFront(r, 1, '0');
      } else if (wpc.outFormat == 1) {
        DropFirst(r);
      }
      break;
    case 7:
      if (upce.outFormat == 2) InsertFront(r, 6, '0');
      else if (rules == FormatRules::Laser) ShortenUpcE(r, upce);
      break;
    case 8:
      if ((o.Code(Symbology::Code39).outFormat & 1) != 0) DropFirstAndLast(r);
      break;
    case 9:
      if (o.Code(Symbology::Nw7).outFormat != 0) DropFirstAndLast(r);
      break;
    case kCode128:
      if (code128Messages) return AppendCode128(r, append, true);
      break;
    case kAddon5 | 3: case kAddon2 | 3:
      if (o.Code(Symbology::WpcAddon).outFormat == 1) DropFirst(r);
      break;
    case kAddon5 | 7: case kAddon2 | 7:
      ShortenUpcE(r, o.Code(Symbology::UpcEAddon));
      break;
    default:
      break;
  }
  append.Clear();
  return Formatted::Output;
}

std::uint32_t TerminatorLength(std::uint8_t endCode) {
  switch (endCode) {
    case 0: case 1: case 3: return 1;
    case 2: return 2;
    default: return 0;
  }
}

bool AppendTerminator(ReadText& r, std::uint8_t endCode) {
  static constexpr std::array<std::array<std::uint8_t, 2>, 4> kTerminators{{{'\r', 0}, {'\n', 0}, {'\r', '\n'}, {'\t', 0}}};
  const std::uint32_t n = TerminatorLength(endCode);
  if (r.length + n > ReadText::kCapacity) return false;
  for (std::uint32_t i = 0; i < n; ++i) r.data[r.length++] = kTerminators[endCode][i];
  return true;
}

std::uint32_t CodeValue(std::int32_t code, const PluginReturns& pluginReturns) {
  if (code >= kFirstPluginCode && code <= kLastPluginCode) return pluginReturns[code - kFirstPluginCode];
  const bool addon = (code & (kAddon2 | kAddon5)) != 0;
  const std::int32_t plain = code & ~(kAddon2 | kAddon5);
  std::uint32_t value = plain == kStackedExpanded.code ? kStackedExpanded.value : 0;
  for (const CodeRow& row : kCodeValues)
    if (row.code == plain) value = row.value;
  if (addon && value == 0x8) return 0x4;
  if (addon && value == 0x20) return 0x10;
  return value;
}

}  // namespace kiv::lzr
