// GNU barcode's encoders. Kept apart from zint's: zint.h defines macros (BARCODE_NO_ASCII)
// under the names of barcode.h's flags.
#include <barcode.h>

#include <cctype>
#include <memory>

#include "encoders.h"

namespace kiv::lzr::corpus {
namespace {

// GNU barcode's intermediate form: the first character is extra space before the bars, then
// bar and space widths alternate from a bar; 'a'-'i' are 1-9 for taller bars; '+' and '-' only
// place the text.
std::vector<std::uint32_t> ModulesFromPartial(const char* partial) {
  std::vector<std::uint32_t> m;
  for (const char* p = partial + 1; *p; ++p) {
    if (std::isdigit(static_cast<unsigned char>(*p))) m.push_back(static_cast<std::uint32_t>(*p - '0'));
    else if (*p >= 'a' && *p <= 'i') m.push_back(static_cast<std::uint32_t>(*p - 'a' + 1));
  }
  return m;
}

struct GnuDelete {
  void operator()(Barcode_Item* b) const { Barcode_Delete(b); }
};

int Flags(Gnu encoding) {
  switch (encoding) {
    case Gnu::kEan: return BARCODE_EAN;
    case Gnu::kUpc: return BARCODE_UPC;
    case Gnu::kCode39: return BARCODE_39;
    case Gnu::kCode39NoCheck: return BARCODE_39 | BARCODE_NO_CHECKSUM;
    case Gnu::kCode93: return BARCODE_93;
    case Gnu::kCode128: return BARCODE_128;
    case Gnu::kCode128B: return BARCODE_128B;
    case Gnu::kCode128C: return BARCODE_128C;
    case Gnu::kCodabar: return BARCODE_CBR;
    case Gnu::kInterleaved: return BARCODE_I25;
    case Gnu::kMsi: return BARCODE_MSI;
  }
  return BARCODE_ANY;
}

}  // namespace

std::optional<Encoded> EncodeGnu(Gnu encoding, const std::string& input) {
  std::string text = input;
  std::unique_ptr<Barcode_Item, GnuDelete> item(Barcode_Create(text.data()));
  if (!item) return std::nullopt;
  if (Barcode_Encode(item.get(), Flags(encoding) | BARCODE_NO_ASCII) != 0 || item->partial == nullptr) return std::nullopt;
  Encoded e;
  e.modules = ModulesFromPartial(item->partial);
  e.text = item->ascii ? item->ascii : "";
  return e;
}

}  // namespace kiv::lzr::corpus
