#include "fuzz_entries.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "kivdb/client_filter.h"
#include "kivdb/request_reader.h"

namespace kiv::db::fuzz {
namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

int Request(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool ends = HoldsTerminator(bytes);
  // A terminator found in a prefix stays found when more bytes come.
  if (size > 0) Check(!HoldsTerminator(bytes.substr(0, size - 1)) || ends);

  const std::u16string text = RequestText(bytes);
  Check(text.find(u'\0') == std::u16string::npos);
  // The fields, joined by TAB again, are the text.
  std::u16string joined;
  std::size_t tabs = 0;
  for (const char16_t c : text) tabs += c == u'\t' ? 1 : 0;
  for (std::size_t k = 0; k <= tabs; ++k) {
    if (k > 0) joined += u'\t';
    joined += RequestField(text, k);
  }
  Check(joined == text);
  Check(RequestField(text, tabs + 1).empty());

  ClientFilter filter;
  filter.Load(text, false);
  for (const ClientFilter::Network& network : filter.Networks()) Check((network.address & ~network.mask) == 0);
  return 0;
}

}  // namespace kiv::db::fuzz
