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

}  // namespace

std::optional<Encoded> EncodeGnu(const EanSymbol& s) {
  std::string input = s.digits;
  if (!s.addon.empty()) input += " " + s.addon;
  std::unique_ptr<Barcode_Item, GnuDelete> item(Barcode_Create(input.data()));
  if (!item) return std::nullopt;
  const int encoding = s.kind == EanKind::kUpcA || s.kind == EanKind::kUpcE ? BARCODE_UPC : BARCODE_EAN;
  if (Barcode_Encode(item.get(), encoding | BARCODE_NO_ASCII) != 0 || item->partial == nullptr) return std::nullopt;
  Encoded e;
  e.modules = ModulesFromPartial(item->partial);
  e.text = item->ascii;
  return e;
}

}  // namespace kiv::lzr::corpus
