#include "kivzlynk/link_errors.h"

#include <algorithm>
#include <array>

namespace kiv::zly {
namespace {

constexpr std::array<ErrorRow, kErrorTableRows> kErrorTable{{
    {0x00, 0x00, "Normal Ending"},
    {0xDC, 0x00, "A Drive Format Notice"},
    {0xDD, 0x00, "B Drive Format Notice"},
    {0xDE, 0x00, "C Drive Format Notice"},
    {0xDF, 0x00, "D Drive Format Notice"},
    {0xE0, 0x00, "E Drive Format Notice"},
    {0xE1, 0x00, "F Drive Format Notice"},
    {0xE2, 0x00, "G Drive Format Notice"},
    {0xE3, 0x00, "H Drive Format Notice"},
    {0xE4, 0x00, "I Drive Format Notice"},
    {0xE5, 0x00, "J Drive Format Notice"},
    {0xE6, 0x00, "K Drive Format Notice"},
    {0xE7, 0x00, "L Drive Format Notice"},
    {0xE8, 0x00, "M Drive Format Notice"},
    {0xE9, 0x00, "N Drive Format Notice"},
    {0xEA, 0x00, "O Drive Format Notice"},
    {0xEB, 0x00, "P Drive Format Notice"},
    {0xEC, 0x00, "Q Drive Format Notice"},
    {0xED, 0x00, "R Drive Format Notice"},
    {0xEE, 0x00, "S Drive Format Notice"},
    {0xEF, 0x00, "T Drive Format Notice"},
    {0xF0, 0x00, "U Drive Format Notice"},
    {0xF1, 0x00, "V Drive Format Notice"},
    {0xF2, 0x00, "W Drive Format Notice"},
    {0xF3, 0x00, "X Drive Format Notice"},
    {0xF4, 0x00, "Y Drive Format Notice"},
    {0xF5, 0x00, "Z Drive Format Notice"},
    {0xF6, 0x00, "Power Off Ending Notice"},
    {0xF7, 0x00, "Reset Ending Notice"},
    {0xF8, 0x00, "Break Key Interrupt Ending Notice"},
    {0x01, 0x00, "Undefine Function Code"},
    {0x01, 0x01, "Undefine Sub Function Code"},
    {0x01, 0x02, "Not Execute Command"},
    {0x01, 0x03, "Check Sum Error"},
    {0x01, 0x04, "Command Sequence Error"},
    {0x01, 0x05, "Sequence Number Error"},
    {0x01, 0x06, "Other Protocol Error"},
    {0x01, 0x07, "Parameter Error"},
    {0x01, 0x08, "Timeout Error"},
    {0x01, 0x10, "Data Length Error"},
    {0x01, 0x12, "Protocol Version Difference Error"},
    {0x01, 0x13, "Memory Allocation Error"},
    {0x01, 0x15, "File Size Error"},
    {0x01, 0x17, "Date Error"},
    {0x01, 0x18, "Time Error"},
    {0x01, 0x19, "File Attribute Error"},
    {0x01, 0x1A, "Overwrite Option Error"},
    {0x01, 0x1B, "EOF Flag Error"},
    {0x02, 0x02, "File Not Found"},
    {0x02, 0x03, "Path Not Found"},
    {0x02, 0x0B, "Invalid Format"},
    {0x02, 0x0F, "Invalid Disk Drive"},
    {0x02, 0x10, "Delete Request is Current Directory"},
    {0x02, 0x11, "Not Same Disk"},
    {0x02, 0x12, "File Nothing"},
    {0x03, 0x13, "Write Protect Error"},
    {0x03, 0x14, "Unknown Unit"},
    {0x03, 0x15, "Drive Not Ready"},
    {0x03, 0x17, "Data Error"},
    {0x03, 0x19, "Seek Error"},
    {0x03, 0x1A, "Unknown Disk Format"},
    {0x03, 0x1B, "Sector Not Found"},
    {0x03, 0x1D, "Write Error"},
    {0x03, 0x1E, "Read Error"},
    {0x03, 0x1F, "Unknown Error"},
    {0x03, 0x20, "File Share Error"},
    {0x03, 0x21, "File Lock Error"},
    {0x03, 0x22, "Invalid Disk Changed"},
    {0x03, 0x23, "FCB Full"},
    {0x03, 0x53, "Fatal Error"},
    {0x04, 0x00, "Read Only File Access Error"},
    {0x05, 0x00, "Communication Error"},
    {0x05, 0x01, "End Indication from HT"},
    {0x05, 0x02, "PC Sends End Indication"},
    {0x05, 0x03, "Spawn Error"},
    {0x05, 0x04, "Command Timout Error"},
    {0x05, 0x05, "Error Opening ErrorLog File"},
    {0x05, 0x06, "Option Error "},
    {0x05, 0x07, "Startup Error"},
    {0x05, 0x08, "Open Error"},
    {0x05, 0x09, "Listen Error"},
    {0x05, 0x0A, "Accept Error"},
    {0x05, 0x0B, "Not Enough Memory To Execute Process"},
    {0x05, 0x0C, "Argument List Too Large For The Process"},
    {0x05, 0x0D, "Invalid Mode For The Process"},
    {0x05, 0x0E, "Process Terminated Normally"},
    {0x05, 0x0F, "Noise Error"},
    {0x05, 0x10, "Iobox hangup, Please reset Iobox 1"},
    {0x05, 0x11, "Iobox hangup, Please reset Iobox 2"},
    {0x05, 0x12, "Iobox hangup, Please reset Iobox 3"},
    {0x05, 0x13, "Iobox hangup, Please reset Iobox 4"},
    {0x05, 0x14, "Iobox hangup, Please reset Iobox 5"},
    {0x05, 0x15, "Iobox hangup, Please reset Iobox 6"},
    {0x05, 0x16, "Iobox hangup, Please reset Iobox 7"},
    {0x05, 0x17, "Iobox hangup"},
    {0x05, 0x18, "Iobox reset, Please wait for 15 seconds"},
    {0x05, 0x19, "Bind Error"},
    {0x05, 0x1A, "Script File Too Big"},
    {0xF5, 0x01, "Child Process Error 1"},
    {0xF5, 0x02, "Child Process Error 2"},
    {0xF5, 0x03, "Child Process Error 3"},
    {0xF5, 0x04, "Child Process Error 4"},
    {0xF5, 0x05, "Child Process Error 5"},
    {0xF5, 0x06, "Child Process Error 6"},
    {0xF5, 0x07, "Child Process Error 7"},
    {0xF5, 0x08, "Child Process Error 8"},
    {0xF5, 0x09, "Child Process Error 9"},
    {0xF5, 0x0A, "Child Process Error 10"},
    {0x05, 0x1B, "File Being Accessed"},
    {0x00, 0x00, "Dammy"},
    {0x00, 0x00, "Dammy"},
    {0x00, 0x00, "Dammy"},
    {0x00, 0x00, "Dammy"},
    {0x00, 0x00, "Dammy"},
    {0x05, 0x1C, "Connect Error"},
}};

// The stored name field is 40 bytes with a terminating NUL.
constexpr bool NamesFitTheirField() {
  return std::all_of(kErrorTable.begin(), kErrorTable.end(), [](const ErrorRow& r) { return r.name.size() < 40; });
}
static_assert(NamesFitTheirField());
static_assert(kErrorTable[33].category == 0x01 && kErrorTable[33].detail == 0x03);
static_assert(kErrorTable[64].category == 0x03 && kErrorTable[64].detail == 0x1F);
static_assert(kErrorTable[97].category == 0x05 && kErrorTable[97].detail == 0x1A);

// Rows a received category 1, 2 or 3 may name: those are the terminal's own codes for the
// same conditions. Categories 4 and 5 map by rule, the rest is unknown to the PC.
constexpr int kFirstMappedRow = 30;
constexpr int kLastMappedRow = 69;

}  // namespace

const ErrorRow& ErrorTableRow(int code) {
  if (code < 0 || code >= kErrorTableRows) return kErrorTable[kUnknownError];
  return kErrorTable[static_cast<std::size_t>(code)];
}

PeerError MapPeerError(std::uint8_t category, std::uint8_t detail) {
  if (category == 0 && detail == 0) return {kNormalEnding, true};
  if (category >= 0xDC && category <= 0xF8 && detail == 0) return {category - 0xDB, false};
  if (category >= 1 && category <= 3) {
    for (int row = kFirstMappedRow; row <= kLastMappedRow; ++row) {
      const ErrorRow& r = kErrorTable[static_cast<std::size_t>(row)];
      if (r.category == category && r.detail == detail) return {row, false};
    }
  }
  if (category == 4 && detail == 0) return {kReadOnlyFileAccessError, false};
  if (category == 5 && detail <= 4) return {kCommunicationError + detail, false};
  return {kUnknownError, false};
}

ErrorBytes ErrorFrameBytes(int code, std::int32_t retcode) {
  if (code >= kChildProcessError1 && code <= kChildProcessError10) {
    const auto value = static_cast<std::uint16_t>(static_cast<std::uint32_t>(retcode) + static_cast<std::uint32_t>(code - kChildProcessError1));
    return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
  }
  const ErrorRow& r = ErrorTableRow(code);
  return {r.detail, r.category};
}

}  // namespace kiv::zly
