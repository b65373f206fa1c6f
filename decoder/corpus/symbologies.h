// The corpus symbologies: how a sample's data is drawn and encoded, and which text, result
// code and element counts the decoder must give. A symbology joins the corpus as one row here.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "encoders.h"

namespace kiv::lzr::corpus {

using Rng = std::mt19937_64;

struct Expected {
  std::string text;
  std::int32_t code;
  std::uint32_t mainElements;   // the symbol, from its first element to its trailing quiet zone
  std::uint32_t addonElements;  // how far the position grows with an add-on (13 or 31, else 0)
};

struct CorpusSymbology {
  const char* name;
  EanSymbol (*sample)(Rng& rng, std::size_t index);
};

const std::vector<CorpusSymbology>& Symbologies();

// The text and code the decoder gives for a symbol; nothing when the encoder printed another
// check digit than ours.
std::optional<Expected> ExpectedRead(const EanSymbol& symbol, const std::string& encodedText);

}  // namespace kiv::lzr::corpus
