// zint's encoders.
#include <zint.h>

#include <memory>

#include "encoders.h"

namespace kiv::lzr::corpus {
namespace {

struct ZintDelete {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

int SymbologyOf(Zint s) {
  switch (s) {
    case Zint::kEan: return BARCODE_EANX;
    case Zint::kUpcA: return BARCODE_UPCA;
    case Zint::kUpcE: return BARCODE_UPCE;
    case Zint::kCode39: return BARCODE_CODE39;
    case Zint::kExtendedCode39: return BARCODE_EXCODE39;
    case Zint::kCode93: return BARCODE_CODE93;
    case Zint::kCode128: return BARCODE_CODE128;
    case Zint::kGs1_128: return BARCODE_GS1_128;
    case Zint::kCodabar: return BARCODE_CODABAR;
    case Zint::kInterleaved: return BARCODE_C25INTER;
    case Zint::kItf14: return BARCODE_ITF14;
    case Zint::kMsi: return BARCODE_MSI_PLESSEY;
    case Zint::kIata: return BARCODE_C25IATA;
    case Zint::kIndustrial: return BARCODE_C25IND;
    case Zint::kDataBar: return BARCODE_DBAR_OMN;
    case Zint::kDataBarStacked: return BARCODE_DBAR_STK;
    case Zint::kDataBarOmniStacked: return BARCODE_DBAR_OMNSTK;
    case Zint::kDataBarLimited: return BARCODE_DBAR_LTD;
    case Zint::kDataBarExpanded: return BARCODE_DBAR_EXP;
    case Zint::kDataBarExpandedStacked: return BARCODE_DBAR_EXPSTK;
  }
  return BARCODE_CODE128;
}

using Symbol = std::unique_ptr<zint_symbol, ZintDelete>;

Symbol Encode(Zint symbology, int option2, const std::string& input) {
  Symbol symbol(ZBarcode_Create());
  if (!symbol) return nullptr;
  symbol->symbology = SymbologyOf(symbology);
  symbol->option_2 = option2;
  if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) >= ZINT_ERROR ||
      symbol->rows < 1)
    return nullptr;
  return symbol;
}

// A row's elements in modules from its first bar to its last: spaces at its ends belong to the
// quiet zones (a DataBar symbol's first module is a space).
std::vector<std::uint32_t> RowElements(const zint_symbol& symbol, int row) {
  std::vector<std::uint32_t> elements;
  int previous = 0;  // the quiet zone before the row
  for (int x = 0; x < symbol.width; ++x) {
    const int bit = (symbol.encoded_data[row][x >> 3] >> (x & 7)) & 1;
    if (bit == previous && !elements.empty()) ++elements.back();
    else if (bit != previous) elements.push_back(1);
    previous = bit;
  }
  if (!elements.empty() && previous == 0) elements.pop_back();
  return elements;
}

}  // namespace

std::optional<EncodedRows> EncodeZintRows(Zint symbology, int option2, const std::string& input) {
  const Symbol symbol = Encode(symbology, option2, input);
  if (!symbol) return std::nullopt;
  EncodedRows e;
  for (int row = 0; row < symbol->rows; ++row) e.rows.push_back(RowElements(*symbol, row));
  e.text = reinterpret_cast<const char*>(symbol->text);
  return e;
}

std::optional<Encoded> EncodeZint(Zint symbology, int option2, const std::string& input) {
  const Symbol symbol = Encode(symbology, option2, input);
  if (!symbol) return std::nullopt;
  // Row 0 holds every module of a one-row symbol.
  Encoded e;
  e.modules = RowElements(*symbol, 0);
  e.text = reinterpret_cast<const char*>(symbol->text);
  return e;
}

}  // namespace kiv::lzr::corpus
