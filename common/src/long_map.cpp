#include "common/long_map.h"

#include <string>

namespace kiv::cmn {
namespace {

std::u16string DecimalText(std::int32_t key) {
  const std::string digits = std::to_string(key);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

CMapLongToString::~CMapLongToString() = default;

int CMapLongToString::GetText(std::int32_t key, std::u16string& out) const {
  out.clear();
  auto it = map_.find(DecimalText(key));
  if (it == map_.end()) return 0;
  out = it->second;
  return 1;
}

void CMapLongToString::SetText(std::int32_t key, std::u16string_view text) { map_[DecimalText(key)] = text; }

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
