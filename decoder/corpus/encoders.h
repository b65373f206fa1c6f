// Symbols from real encoders as module widths, from the first bar to the last (add-on
// included): GNU barcode (libbarcode, GPL-3: linked by this generator only) and zint.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kiv::lzr::corpus {

struct Encoded {
  std::vector<std::uint32_t> modules;
  std::string text;  // the encoder's human-readable text
  // A stacked symbol: modules is its last row, and these the scans made before it (its other
  // rows and the separator rows between them), each from the first bar to the last.
  std::vector<std::vector<std::uint32_t>> earlierScans;
};

// The GNU barcode encodings the corpus uses. GNU barcode adds the check characters of Code 39
// (except kCode39NoCheck), NW-7, Code 93, Code 128, interleaved 2 of 5 and MSI itself.
enum class Gnu { kEan, kUpc, kCode39, kCode39NoCheck, kCode93, kCode128, kCode128B, kCode128C, kCodabar, kInterleaved, kMsi };
std::optional<Encoded> EncodeGnu(Gnu encoding, const std::string& input);

// The zint symbologies the corpus uses; option2 is zint's option_2 (check characters).
enum class Zint {
  kEan, kUpcA, kUpcE, kCode39, kExtendedCode39, kCode93, kCode128, kGs1_128, kCodabar, kInterleaved, kItf14, kMsi,
  kIata, kIndustrial, kDataBar, kDataBarStacked, kDataBarOmniStacked, kDataBarLimited, kDataBarExpanded,
  kDataBarExpandedStacked
};
std::optional<Encoded> EncodeZint(Zint symbology, int option2, const std::string& input);

// Every row of a zint symbol from the top, each as elements in modules from its first bar to
// its last (spaces at a row's ends belong to the quiet zones), and the human-readable text.
struct EncodedRows {
  std::vector<std::vector<std::uint32_t>> rows;
  std::string text;
};
std::optional<EncodedRows> EncodeZintRows(Zint symbology, int option2, const std::string& input);

}  // namespace kiv::lzr::corpus
