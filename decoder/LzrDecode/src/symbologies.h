// Which decoders run for which code-mask bits. A symbology plugs in as its reader file pair and
// one row here: kListedDecoders in the order the margin passes try them, kDataBarDecoders for the
// decoders that the main pass hands the whole scan.
#pragma once

#include <array>
#include <cstdint>

#include "databar/databar14_reader.h"
#include "databar/databar_expanded_reader.h"
#include "databar/databar_limited_reader.h"
#include "ean/ean_upc_reader.h"
#include "linear/code128_reader.h"
#include "linear/code39_reader.h"
#include "linear/code93_reader.h"
#include "linear/iata_reader.h"
#include "linear/msi_reader.h"
#include "linear/nw7_reader.h"
#include "linear/two_of_five_reader.h"
#include "lzr/lzr_options.h"
#include "types.h"

namespace kiv::lzr {

struct ListedDecoder {
  std::uint32_t mask;    // the row is taken when the code mask has any of these bits
  SymbolDecoder main;    // plain, customised and hardware-margin passes
  SymbolDecoder second;  // the learning passes (graded)
  CheckTested checked;
};

inline bool ModeIs(const LzrOptions& o, Symbology s, std::uint8_t lowest, std::uint8_t highest) {
  return o.Code(s).chkd >= lowest && o.Code(s).chkd <= highest;
}

// A check tested when the code's CHKD is one of lowest..highest.
template <Symbology S, std::uint8_t Lowest, std::uint8_t Highest = Lowest>
bool ModeTested(const LzrOptions& o, std::uint32_t) {
  return ModeIs(o, S, Lowest, Highest);
}

// Industrial (10) and interleaved (11) 2 of 5 have a record each.
inline bool TwoOfFiveTested(const LzrOptions& o, std::uint32_t r) {
  return ModeIs(o, Low16(r) == 10 ? Symbology::Industrial2of5 : Symbology::Interleaved2of5, 1, 1);
}

// Either record of an EAN/UPC kind asks for its check digit.
inline bool EanUpcTested(const LzrOptions& o, std::uint32_t r) {
  if ((Low16(r) & 0xFF) == result::kUpcE) return ModeIs(o, Symbology::UpcE, 1, 1) || ModeIs(o, Symbology::UpcEAddon, 1, 1);
  return ModeIs(o, Symbology::Wpc, 1, 1) || ModeIs(o, Symbology::WpcAddon, 1, 1);
}

inline constexpr std::array kListedDecoders{
    ListedDecoder{0x2, linear::DecodeNw7, linear::DecodeNw7Second, ModeTested<Symbology::Nw7, 1>},
    ListedDecoder{0x1, linear::DecodeCode39, linear::DecodeCode39Second, ModeTested<Symbology::Code39, 1>},
    ListedDecoder{0xC0, linear::DecodeTwoOfFive, linear::DecodeTwoOfFiveSecond, TwoOfFiveTested},
    ListedDecoder{0x100, linear::DecodeCode93, linear::DecodeCode93Second, ModeTested<Symbology::Code93, 1>},
    ListedDecoder{0x200, linear::DecodeCode128, linear::DecodeCode128Second, ModeTested<Symbology::Code128, 1>},
    ListedDecoder{0x400, linear::DecodeMsi, linear::DecodeMsiSecond, ModeTested<Symbology::Msi, 1, 3>},
    ListedDecoder{0x3C, ean::EanUpcDecode, ean::EanUpcDecode2, EanUpcTested},  // EAN/UPC family with add-ons
    ListedDecoder{0x800, linear::DecodeIata, linear::DecodeIataSecond, ModeTested<Symbology::Iata2of5, 1, 4>},
};
static_assert(kListedDecoders.size() <= 8);

struct DataBarEntry {
  std::uint32_t mask;
  SymbolDecoder decode;
};

// In this order after the first sweep; each is given the whole scan.
inline constexpr std::array kDataBarDecoders{
    DataBarEntry{0x9000, databar::DataBar14Decode},         // DataBar-14 and its stacked form
    DataBarEntry{0x2000, databar::DataBarLimitedDecode},
    DataBarEntry{0x14000, databar::DataBarExpandedDecode},  // Expanded and its stacked form
};

}  // namespace kiv::lzr
