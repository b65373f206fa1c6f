#include "decoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/clock/clock.h"
#include "registry_values.h"
#include "symbologies.h"

namespace kiv::lzr {
namespace {

std::uint32_t SystemTickCount() { return win::GetTickCount(); }

char RankFromSetting(std::optional<std::uint32_t> value) {
  if (!value) return 'A';
  switch (*value) {
    case 1: return 'A';
    case 2: return 'B';
    case 3: return 'C';
    case 4: return 'D';
    case 5: return 'F';
    default: return 'Z';  // no grade check
  }
}

bool Within(const Element* p, const Element* first, const Element* last) {
  const auto v = reinterpret_cast<std::uintptr_t>(p);
  return v >= reinterpret_cast<std::uintptr_t>(first) && v <= reinterpret_cast<std::uintptr_t>(last);
}

}  // namespace

Decoder::Decoder() : tickCount(SystemTickCount) {
  log.Attach();  // a log that cannot be mapped stays off
  requiredRank = RankFromSetting(ReadLaserDword(u"RnkChk"));
  decTblLog = ReadLaserDword(u"DecTblLog").value_or(0);
  stackCmp = ReadLaserDword(u"StackCmp").value_or(1);
}

void Decoder::SetOption(const LzrOptions* record) {
  options = record;
  listCount = 0;
  const std::uint32_t mask = CodeMask();
  for (const ListedDecoder& row : kListedDecoders) {
    if ((mask & row.mask) == 0) continue;
    mainList[listCount] = row.main;
    secondList[listCount] = row.second;
    listChecks[listCount] = row.checked;
    ++listCount;
  }
}

void Decoder::SetCustomise(const void* table, std::uint32_t bytes) {
  const std::size_t n = std::min<std::size_t>(bytes, kCustomiseBytes);
  if (table != nullptr) std::memcpy(customise.data(), table, n);
  customised = std::any_of(customise.begin(), customise.end(), [](std::uint8_t b) { return b != 0; });
}

void Decoder::GetCustomise(void* buffer, std::uint32_t bytes) const {
  if (buffer != nullptr) std::memcpy(buffer, customise.data(), std::min<std::size_t>(bytes, kCustomiseBytes));
}

void Decoder::SetDefaultCustomise() { customise.fill(0); }  // the flag keeps its value

void Decoder::SetOtherOption(std::uintptr_t first, std::uintptr_t second) {
  if (plugin.setOtherCode != nullptr) plugin.setOtherCode(first, second);
}

void Decoder::GetOtherOption(std::uintptr_t first, std::uintptr_t second) {
  if (plugin.getOtherCode != nullptr) plugin.getOtherCode(first, second);
}

void Decoder::GetAddress(const Element** start, const Element** end) const {
  if (start != nullptr) *start = symbolStart;
  if (end != nullptr) *end = symbolEnd;
}

void Decoder::GetLogData(std::uint32_t n, std::uint32_t* code, std::uint32_t* a, std::uint32_t* b,
                         std::uint32_t* c) const {
  log.Read(n, code, a, b, c);
}

const Element* WithinCaller(const Decoder& d, const Element* p, const Element* widths, const Element* end,
                            bool isEnd) {
  if (Within(p, widths, end)) return p;
  const auto n = static_cast<std::size_t>(end - widths);
  for (const auto* copy : {&d.workCopy, &d.hwCopy}) {
    if (Within(p, copy->data(), copy->data() + copy->size()))
      return widths + std::min(static_cast<std::size_t>(p - copy->data()), n);
  }
  return isEnd ? end : widths;
}

}  // namespace kiv::lzr
