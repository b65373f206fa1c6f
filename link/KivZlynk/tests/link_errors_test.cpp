#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kivzlynk/frame_builders.h"
#include "kivzlynk/link_errors.h"

namespace kiv::zly {
namespace {

struct RowCase {
  int code;
  std::uint8_t category;
  std::uint8_t detail;
  const char* name;
};

class ErrorTableRows : public testing::TestWithParam<RowCase> {};

TEST_P(ErrorTableRows, CarryCategoryDetailAndName) {
  const RowCase& c = GetParam();
  const ErrorRow& row = ErrorTableRow(c.code);
  EXPECT_EQ(row.category, c.category) << c.code;
  EXPECT_EQ(row.detail, c.detail) << c.code;
  EXPECT_EQ(row.name, c.name) << c.code;
}

// The first and last row of every group, and the rows with a role of their own.
INSTANTIATE_TEST_SUITE_P(
    Groups, ErrorTableRows,
    testing::Values(RowCase{0, 0x00, 0x00, "Normal Ending"}, RowCase{1, 0xDC, 0x00, "A Drive Format Notice"},
                    RowCase{18, 0xED, 0x00, "R Drive Format Notice"}, RowCase{26, 0xF5, 0x00, "Z Drive Format Notice"},
                    RowCase{27, 0xF6, 0x00, "Power Off Ending Notice"},
                    RowCase{29, 0xF8, 0x00, "Break Key Interrupt Ending Notice"},
                    RowCase{30, 0x01, 0x00, "Undefine Function Code"}, RowCase{33, 0x01, 0x03, "Check Sum Error"},
                    RowCase{38, 0x01, 0x08, "Timeout Error"}, RowCase{39, 0x01, 0x10, "Data Length Error"},
                    RowCase{40, 0x01, 0x12, "Protocol Version Difference Error"},
                    RowCase{47, 0x01, 0x1B, "EOF Flag Error"}, RowCase{48, 0x02, 0x02, "File Not Found"},
                    RowCase{54, 0x02, 0x12, "File Nothing"}, RowCase{55, 0x03, 0x13, "Write Protect Error"},
                    RowCase{58, 0x03, 0x17, "Data Error"}, RowCase{64, 0x03, 0x1F, "Unknown Error"},
                    RowCase{69, 0x03, 0x53, "Fatal Error"}, RowCase{70, 0x04, 0x00, "Read Only File Access Error"},
                    RowCase{71, 0x05, 0x00, "Communication Error"}, RowCase{75, 0x05, 0x04, "Command Timout Error"},
                    RowCase{77, 0x05, 0x06, "Option Error "}, RowCase{86, 0x05, 0x0F, "Noise Error"},
                    RowCase{87, 0x05, 0x10, "Iobox hangup, Please reset Iobox 1"},
                    RowCase{95, 0x05, 0x18, "Iobox reset, Please wait for 15 seconds"},
                    RowCase{97, 0x05, 0x1A, "Script File Too Big"}, RowCase{98, 0xF5, 0x01, "Child Process Error 1"},
                    RowCase{107, 0xF5, 0x0A, "Child Process Error 10"}, RowCase{108, 0x05, 0x1B, "File Being Accessed"},
                    RowCase{109, 0x00, 0x00, "Dammy"}, RowCase{113, 0x00, 0x00, "Dammy"},
                    RowCase{114, 0x05, 0x1C, "Connect Error"}));

TEST(ErrorTable, EveryRowButThePlaceholdersHasItsOwnBytes) {
  std::set<std::pair<int, int>> seen;
  for (int code = 0; code < kErrorTableRows; ++code) {
    if (code >= 109 && code <= 113) continue;
    const ErrorRow& row = ErrorTableRow(code);
    EXPECT_TRUE(seen.insert({row.category, row.detail}).second) << "code " << code;
    EXPECT_LT(row.name.size(), 40u);
  }
}

struct PeerCase {
  std::uint8_t category;
  std::uint8_t detail;
  int code;
};

TEST(PeerErrors, MapToRowsOrUnknown) {
  const PeerCase cases[] = {
      {0xED, 0x00, 18}, {0xDC, 0x00, 1},  {0xF8, 0x00, 29},  {0xDC, 0x01, 64}, {0xF9, 0x00, 64},  {0xDB, 0x00, 64},
      {0xF5, 0x03, 64},  // a child-process error of the terminal keeps its bytes in the record
      {0x01, 0x09, 64},  {0x01, 0x03, 33}, {0x02, 0x12, 54},  {0x03, 0x1F, 64}, {0x03, 0x53, 69},  {0x04, 0x00, 70},
      {0x04, 0x01, 64},  {0x05, 0x00, 71}, {0x05, 0x04, 75},  {0x05, 0x05, 64}, {0x05, 0x1A, 64},  {0x00, 0x01, 64},
      {0x06, 0x00, 64},  {0xFF, 0xFF, 64},
  };
  for (const auto& c : cases) {
    const PeerError e = MapPeerError(c.category, c.detail);
    EXPECT_EQ(e.code, c.code) << std::hex << int(c.category) << "/" << int(c.detail);
    EXPECT_FALSE(e.normalEnd);
  }
  const PeerError end = MapPeerError(0, 0);
  EXPECT_EQ(end.code, kNormalEnding);
  EXPECT_TRUE(end.normalEnd);
}

TEST(PeerErrors, EveryRowTheTerminalCanNameComesBackFromItsOwnBytes) {
  // What the PC sends for a code, the PC understands as that code when it comes back.
  for (int code = 1; code <= 75; ++code) {
    const ErrorBytes b = ErrorFrameBytes(code, 62721);
    EXPECT_EQ(MapPeerError(b.category, b.detail).code, code) << code;
  }
}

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
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 9),
            (std::vector<std::uint8_t>{0x01, 0x45, 0x00, 0x02, 0x00, 0x03, 0x01, 0xB4, 0xFF}));
  ASSERT_EQ(BuildErrorFrame(buffer, 100, 62721), kNormalEnding);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 9),
            (std::vector<std::uint8_t>{0x01, 0x45, 0x00, 0x02, 0x00, 0x03, 0xF5, 0xC0, 0xFE}));
}

}  // namespace
}  // namespace kiv::zly
