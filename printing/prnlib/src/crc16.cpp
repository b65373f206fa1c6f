// CRC-16/ARC (reflected polynomial 0xA001), table driven; the caller gives the initial value.
#include <array>

#include "prnlib/prnlib.h"

namespace {

// Builds the table at compile time: each entry is its index put through eight shift steps, low bit
// first, with the polynomial XORed in when a 1 falls out.
constexpr std::array<win::WORD, 256> MakeTable() {
  std::array<win::WORD, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    win::WORD crc = static_cast<win::WORD>(i);
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<win::WORD>((crc >> 1) ^ 0xA001) : crc >> 1;
    table[i] = crc;
  }
  return table;
}

constexpr std::array<win::WORD, 256> kTable = MakeTable();
// A changed polynomial or bit order stops the build here.
static_assert(kTable[1] == 0xC0C1 && kTable[255] == 0x4040);

}  // namespace

extern "C" win::WORD PRNCalcCRC16(win::WORD crc, const win::BYTE* bytes, int count) {
  if (bytes == nullptr) return crc;
  // Passing one call's result as the next call's crc gives the same value as one call over the
  // joined data; a count of zero or less returns crc unchanged.
  for (int i = 0; i < count; ++i) crc = static_cast<win::WORD>(kTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
  return crc;
}
