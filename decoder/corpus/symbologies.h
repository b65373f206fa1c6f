// The corpus symbologies: how a sample's data is drawn and encoded, and which text, result code
// and positions the decoder must give. A symbology joins the corpus as one row; each family of
// symbologies keeps its rows in a file of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "encoders.h"

namespace kiv::lzr::corpus {

using Rng = std::mt19937_64;

// What one stream's symbol carries.
struct Sample {
  std::string data;   // the data given to the encoders (EAN/UPC: the digits before the check digit)
  std::string addon;  // EAN/UPC add-on digits
  int kind = 0;       // EAN/UPC: which main symbol (EanKind); DataBar: the form or the segments per row
};

// SymbolStart and SymbolEnd as offsets from the symbol's first element in the scan's direction.
struct Position {
  std::int32_t start;
  std::int32_t end;
};

// The read the decoder must give, its text in the corpus's form (see the reader table).
struct Expected {
  std::string text;
  std::int32_t code;
  Position forward;
  Position reversed;
};

// The clean scan of a symbol: quiet zones of quietModules + 0-7 modules, a module of
// moduleCounts + 0-30 timer counts. The defaults suit every symbology whose reading rules ask
// for no more.
struct ScanShape {
  std::uint32_t quietModules = 12;
  std::uint32_t moduleCounts = 10;
};

struct CorpusSymbology {
  const char* name;
  Sample (*sample)(Rng& rng, std::size_t index);
  std::optional<Encoded> (*gnu)(const Sample&);   // nullptr: GNU barcode does not make it
  std::optional<Encoded> (*zint)(const Sample&);  // nullptr: zint does not make it
  // What the decoder must read from an encoded sample; nothing when the sample cannot serve
  // (the encoder printed other check characters than ours, or peers would read it apart):
  // another sample is drawn.
  std::optional<Expected> (*expected)(const Sample&, const Encoded&);
  bool twoWidths;  // bars and spaces of two widths: the wide:narrow ratio is a noise kind
  ScanShape shape{};
};

const std::vector<CorpusSymbology>& Symbologies();

// The rows of each family.
std::vector<CorpusSymbology> EanUpcRows();
std::vector<CorpusSymbology> LinearRows();
std::vector<CorpusSymbology> DataBarRows();

}  // namespace kiv::lzr::corpus
