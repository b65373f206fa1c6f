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
  }
  return BARCODE_CODE128;
}

}  // namespace

std::optional<Encoded> EncodeZint(Zint symbology, int option2, const std::string& input) {
  std::unique_ptr<zint_symbol, ZintDelete> symbol(ZBarcode_Create());
  if (!symbol) return std::nullopt;
  symbol->symbology = SymbologyOf(symbology);
  symbol->option_2 = option2;
  if (ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) >= ZINT_ERROR ||
      symbol->rows < 1)
    return std::nullopt;
  Encoded e;
  // Row 0 holds every module, one bit each; runs of equal bits are the elements.
  int previous = -1;
  for (int x = 0; x < symbol->width; ++x) {
    const int bit = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
    if (bit == previous) {
      ++e.modules.back();
    } else {
      e.modules.push_back(1);
      previous = bit;
    }
  }
  // The symbol ends with its last bar (zint's Codabar row carries a space after it).
  if (e.modules.size() % 2 == 0) e.modules.pop_back();
  e.text = reinterpret_cast<const char*>(symbol->text);
  return e;
}

}  // namespace kiv::lzr::corpus
