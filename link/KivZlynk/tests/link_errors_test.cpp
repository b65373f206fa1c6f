/*
 * Checks the table of link errors and the two conversions built on it. MapPeerError turns the
 * category and detail of a received error frame into a code, and ErrorFrameBytes and
 * BuildErrorFrame turn a code back into those bytes and a sealed frame. The expected values come
 * from a second table typed out here, in which the position of a row is its code, so the order of
 * the rows matters as much as their content.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "kivzlynk/frame_builders.h"
#include "kivzlynk/link_errors.h"

namespace kiv::zly {
namespace {

// The error table as written down for the protocol, typed out here on its own: the code's
// table must agree with it row by row.
struct TypedRow {
  std::uint8_t category;
  std::uint8_t detail;
};

// Each push adds the next code: 0 is the normal ending, 1 to 29 the notices, 30 to 47 category 1,
// 48 to 54 category 2, 55 to 69 category 3, 70 category 4, 71 to 97 category 5, 98 to 107 category
// 0xF5, and 108 to 114 the remainder. A row inserted in the middle would shift every code after
// it.
std::vector<TypedRow> TypedRows() {
  std::vector<TypedRow> rows{{0x00, 0x00}};
  // Row 1 gives 0xDC and row 29 gives 0xF8; 0xED belongs to row 18, "R Drive Format Notice".
  for (int row = 1; row <= 29; ++row) rows.push_back({static_cast<std::uint8_t>(0xDB + row), 0x00});
  for (int d : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x10, 0x12, 0x13, 0x15, 0x17, 0x18, 0x19, 0x1A, 0x1B})
    rows.push_back({0x01, static_cast<std::uint8_t>(d)});
  for (int d : {0x02, 0x03, 0x0B, 0x0F, 0x10, 0x11, 0x12}) rows.push_back({0x02, static_cast<std::uint8_t>(d)});
  for (int d : {0x13, 0x14, 0x15, 0x17, 0x19, 0x1A, 0x1B, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x53})
    rows.push_back({0x03, static_cast<std::uint8_t>(d)});
  rows.push_back({0x04, 0x00});
  for (int d = 0x00; d <= 0x1A; ++d) rows.push_back({0x05, static_cast<std::uint8_t>(d)});
  for (int d = 0x01; d <= 0x0A; ++d) rows.push_back({0xF5, static_cast<std::uint8_t>(d)});
  // Detail 0x1B follows the 0xF5 block instead of 0x1A, because its code is 108.
  rows.push_back({0x05, 0x1B});
  // Codes 109 to 113 carry the same bytes as row 0, so these bytes alone cannot tell them from a
  // normal ending.
  for (int i = 0; i < 5; ++i) rows.push_back({0x00, 0x00});
  rows.push_back({0x05, 0x1C});
  return rows;
}

// One name for each row of TypedRows, in the same order. They are compared character for
// character, including the trailing blank in "Option Error ".
const char* const kTypedNames[] = {
    "Normal Ending", "A Drive Format Notice", "B Drive Format Notice", "C Drive Format Notice",
    "D Drive Format Notice", "E Drive Format Notice", "F Drive Format Notice", "G Drive Format Notice",
    "H Drive Format Notice", "I Drive Format Notice", "J Drive Format Notice", "K Drive Format Notice",
    "L Drive Format Notice", "M Drive Format Notice", "N Drive Format Notice", "O Drive Format Notice",
    "P Drive Format Notice", "Q Drive Format Notice", "R Drive Format Notice", "S Drive Format Notice",
    "T Drive Format Notice", "U Drive Format Notice", "V Drive Format Notice", "W Drive Format Notice",
    "X Drive Format Notice", "Y Drive Format Notice", "Z Drive Format Notice", "Power Off Ending Notice",
    "Reset Ending Notice", "Break Key Interrupt Ending Notice", "Undefine Function Code",
    "Undefine Sub Function Code", "Not Execute Command", "Check Sum Error", "Command Sequence Error",
    "Sequence Number Error", "Other Protocol Error", "Parameter Error", "Timeout Error", "Data Length Error",
    "Protocol Version Difference Error", "Memory Allocation Error", "File Size Error", "Date Error", "Time Error",
    "File Attribute Error", "Overwrite Option Error", "EOF Flag Error", "File Not Found", "Path Not Found",
    "Invalid Format", "Invalid Disk Drive", "Delete Request is Current Directory", "Not Same Disk", "File Nothing",
    "Write Protect Error", "Unknown Unit", "Drive Not Ready", "Data Error", "Seek Error", "Unknown Disk Format",
    "Sector Not Found", "Write Error", "Read Error", "Unknown Error", "File Share Error", "File Lock Error",
    "Invalid Disk Changed", "FCB Full", "Fatal Error", "Read Only File Access Error", "Communication Error",
    "End Indication from HT", "PC Sends End Indication", "Spawn Error", "Command Timout Error",
    "Error Opening ErrorLog File", "Option Error ", "Startup Error", "Open Error", "Listen Error", "Accept Error",
    "Not Enough Memory To Execute Process", "Argument List Too Large For The Process",
    "Invalid Mode For The Process", "Process Terminated Normally", "Noise Error",
    "Iobox hangup, Please reset Iobox 1", "Iobox hangup, Please reset Iobox 2", "Iobox hangup, Please reset Iobox 3",
    "Iobox hangup, Please reset Iobox 4", "Iobox hangup, Please reset Iobox 5", "Iobox hangup, Please reset Iobox 6",
    "Iobox hangup, Please reset Iobox 7", "Iobox hangup", "Iobox reset, Please wait for 15 seconds", "Bind Error",
    "Script File Too Big", "Child Process Error 1", "Child Process Error 2", "Child Process Error 3",
    "Child Process Error 4", "Child Process Error 5", "Child Process Error 6", "Child Process Error 7",
    "Child Process Error 8", "Child Process Error 9", "Child Process Error 10", "File Being Accessed", "Dammy",
    "Dammy", "Dammy", "Dammy", "Dammy", "Connect Error"};

TEST(ErrorTable, EveryRowMatchesTheTypedTable) {
  const auto rows = TypedRows();
  // Both sizes are asserted before the loop, which would otherwise index past the end of the
  // shorter table.
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kErrorTableRows));
  ASSERT_EQ(std::size(kTypedNames), rows.size());
  for (int code = 0; code < kErrorTableRows; ++code) {
    const ErrorRow& row = ErrorTableRow(code);
    EXPECT_EQ(row.category, rows[static_cast<std::size_t>(code)].category) << code;
    EXPECT_EQ(row.detail, rows[static_cast<std::size_t>(code)].detail) << code;
    EXPECT_EQ(row.name, kTypedNames[code]) << code;
  }
}

// The mapping of a received E frame, from its rules over the typed table.
int ExpectedPeerCode(const std::vector<TypedRow>& rows, int category, int detail) {
  if (category == 0 && detail == 0) return 0;
  // Only detail 0 makes a notice: 0xF5 with detail 0 is code 26, but 0xF5 with detail 1, the bytes
  // of code 98 in the table, falls through to 64.
  if (category >= 0xDC && category <= 0xF8 && detail == 0) return category - 0xDB;
  if (category >= 1 && category <= 3) {
    // The search is limited to rows 30 to 69, which hold categories 1 to 3. A detail not listed
    // there, such as 0x09 in category 1, ends at 64.
    for (int row = 30; row <= 69; ++row) {
      if (rows[static_cast<std::size_t>(row)].category == category && rows[static_cast<std::size_t>(row)].detail == detail)
        return row;
    }
  }
  if (category == 4 && detail == 0) return 70;
  // Details 0 to 4 give codes 71 to 75. The table has further rows in category 5, but their bytes
  // are not mapped back to them.
  if (category == 5 && detail <= 4) return 71 + detail;
  // Code 64 is "Unknown Error", the answer for every pair the rules above do not name.
  return 64;
}

TEST(PeerErrors, EveryCategoryAndDetailMapsByTheRules) {
  const auto rows = TypedRows();
  // The counters are ints, since a std::uint8_t would wrap from 0xFF to 0 and the loop would never
  // end. An ASSERT stops at the first of the 65536 pairs that differs, instead of flooding the
  // output.
  for (int category = 0; category <= 0xFF; ++category) {
    for (int detail = 0; detail <= 0xFF; ++detail) {
      const PeerError e = MapPeerError(static_cast<std::uint8_t>(category), static_cast<std::uint8_t>(detail));
      ASSERT_EQ(e.code, ExpectedPeerCode(rows, category, detail)) << std::hex << category << "/" << detail;
      ASSERT_EQ(e.normalEnd, category == 0 && detail == 0);
    }
  }
}

TEST(PeerErrors, EveryRowTheTerminalCanNameComesBackFromItsOwnBytes) {
  // What the PC sends for a code, the PC understands as that code when it comes back.
  for (int code = 1; code <= 75; ++code) {
    const ErrorBytes b = ErrorFrameBytes(code, 62721);
    EXPECT_EQ(MapPeerError(b.category, b.detail).code, code) << code;
  }
}

// For codes 98 to 107 the bytes are base + (code - 98), high byte as category and low byte as
// detail. Base 62721 is 0xF501, so code 100 gives 0xF503, the same bytes as its table row; base
// 0x1234 gives 0x1236.
TEST(ErrorFrames, ChildProcessCodesCarryTheApplicationsBase) {
  EXPECT_EQ(ErrorFrameBytes(100, 62721).detail, 0x03);
  EXPECT_EQ(ErrorFrameBytes(100, 62721).category, 0xF5);
  EXPECT_EQ(ErrorFrameBytes(100, 0x1234).detail, 0x36);
  EXPECT_EQ(ErrorFrameBytes(100, 0x1234).category, 0x12);
  EXPECT_EQ(ErrorFrameBytes(98, 0).detail, 0x00);
  EXPECT_EQ(ErrorFrameBytes(107, 0xFFFF).category, 0x00);  // 16 bits, wrapped
  EXPECT_EQ(ErrorFrameBytes(107, 0xFFFF).detail, 0x08);
}

TEST(ErrorFrames, AreSealedNineByteEFrames) {
  std::vector<std::uint8_t> buffer(64, 0xEE);
  ASSERT_EQ(BuildErrorFrame(buffer, kCheckSumError, 62721), kNormalEnding);
  // Nine bytes are 5 of header, 2 of data and 2 of check. The detail goes before the category:
  // 0x03, 0x01. The bytes sum to 0x4C, so the check is 0xFFB4, stored as B4 FF.
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 9),
            (std::vector<std::uint8_t>{0x01, 0x45, 0x00, 0x02, 0x00, 0x03, 0x01, 0xB4, 0xFF}));
  // The same buffer is used again, so the second frame must overwrite all of the first. Its sum is
  // 0x140 and its check 0xFEC0.
  ASSERT_EQ(BuildErrorFrame(buffer, 100, 62721), kNormalEnding);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 9),
            (std::vector<std::uint8_t>{0x01, 0x45, 0x00, 0x02, 0x00, 0x03, 0xF5, 0xC0, 0xFE}));
}

}  // namespace
}  // namespace kiv::zly
