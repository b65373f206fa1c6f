#include "common/long_map.h"

#include <array>
#include <charconv>
#include <string>

#include "trace.h"

namespace kiv::cmn {
namespace {

std::u16string DecimalText(std::int32_t key) {
  std::array<char, 12> digits;
  char* end = std::to_chars(digits.data(), digits.data() + digits.size(), key).ptr;
  return std::u16string(digits.data(), end);
}

}  // namespace

CMapLongToString::~CMapLongToString() = default;

int CMapLongToString::GetText(std::int32_t key, std::u16string& out) const {
  KIV_TRACE_START(this, u"CMapLongToString::GetText", u"%d", key);
  const std::u16string* text = Find(key);
  const int found = text != nullptr ? 1 : 0;
  if (found)
    out = *text;
  else
    out.clear();
  KIV_TRACE_END(u"%d", found);
  KIV_TRACE_PRINT(u" : csData=%s", out.c_str());
  return found;
}

const std::u16string* CMapLongToString::Find(std::int32_t key) const {
  const auto it = byNumber_.find(key);
  return it != byNumber_.end() ? &it->second->second.text : nullptr;
}

void CMapLongToString::SetText(std::int32_t key, std::u16string_view text) {
  KIV_TRACE_START(this, u"CMapLongToString::SetText", u"%d, %s", key, std::u16string(text).c_str());
  if (const auto it = byNumber_.find(key); it != byNumber_.end()) {
    it->second->second.text.assign(text);
  } else {
    const auto added = map_.emplace(DecimalText(key), Entry{key, std::u16string(text)}).first;
    byNumber_.emplace(key, added);
  }
  KIV_TRACE_END(u"%s", u"(void)");
}

CMapLongToString::POSITION CMapLongToString::GetStartPosition() const {
  return map_.empty() ? POSITION() : POSITION(map_.begin());
}

void CMapLongToString::GetNextAssoc(POSITION& position, std::u16string& key, std::u16string& value) const {
  if (!position) return;
  auto it = *position.next_;
  key = it->first;
  value = it->second.text;
  ++it;
  position = it == map_.end() ? POSITION() : POSITION(it);
}

void CMapLongToString::GetNextAssoc(POSITION& position, std::int32_t& key, std::u16string& value) const {
  if (!position) return;
  auto it = *position.next_;
  key = it->second.number;
  value = it->second.text;
  ++it;
  position = it == map_.end() ? POSITION() : POSITION(it);
}

}  // namespace kiv::cmn
