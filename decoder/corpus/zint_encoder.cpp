// zint's encoders.
#include <zint.h>

#include <memory>

#include "encoders.h"

namespace kiv::lzr::corpus {
namespace {

struct ZintDelete {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

std::optional<Encoded> EncodeZint(const EanSymbol& s) {
  std::unique_ptr<zint_symbol, ZintDelete> symbol(ZBarcode_Create());
  if (!symbol) return std::nullopt;
  symbol->symbology = s.kind == EanKind::kUpcA ? BARCODE_UPCA : s.kind == EanKind::kUpcE ? BARCODE_UPCE : BARCODE_EANX;
  std::string input = s.digits;
  if (!s.addon.empty()) input += "+" + s.addon;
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
  e.text = reinterpret_cast<const char*>(symbol->text);
  return e;
}

}  // namespace kiv::lzr::corpus
