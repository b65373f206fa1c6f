#include "common/long_map.h"

#include <string>

#include "trace.h"

namespace kiv::cmn {
namespace {

std::u16string DecimalText(std::int32_t key) {
  const std::string digits = std::to_string(key);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

CMapLongToString::~CMapLongToString() = default;

int CMapLongToString::GetText(std::int32_t key, std::u16string& out) const {
  KIV_TRACE_START(this, u"CMapLongToString::GetText", u"%d", key);
  out.clear();
  auto it = map_.find(DecimalText(key));
  const int found = it != map_.end() ? 1 : 0;
  if (found) out = it->second;
  KIV_TRACE_END(u"%d", found);
  KIV_TRACE_PRINT(u" : csData=%s", out.c_str());
  return found;
}

void CMapLongToString::SetText(std::int32_t key, std::u16string_view text) {
  KIV_TRACE_START(this, u"CMapLongToString::SetText", u"%d, %s", key, std::u16string(text).c_str());
  map_[DecimalText(key)] = text;
  KIV_TRACE_END(u"%s", u"(void)");
}

CMapLongToString::POSITION CMapLongToString::GetStartPosition() const {
  return map_.empty() ? POSITION() : POSITION(map_.begin());
}

void CMapLongToString::GetNextAssoc(POSITION& position, std::u16string& key, std::u16string& value) const {
  if (!position) return;
  auto it = *position.next_;
  key = it->first;
  value = it->second;
  ++it;
  position = it == map_.end() ? POSITION() : POSITION(it);
}

}  // namespace kiv::cmn
