// The application's side of a session through the exports: data frames both ways, the
// operation mode, file information filled into the caller's records, and the PC's end.
#include <gtest/gtest.h>

#include <cstring>

#include "library_fixture.h"

namespace kiv::zly {
namespace {

TEST_F(LinkLibrary, DataFramesFileInformationAndTheEndThroughTheExports) {
  ASSERT_EQ(InitTcp(4), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_END, 0}); }));
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  termpeer::TerminalSimulator sim;
  sim.files.Put("\\T\\a.dat", termpeer::Bytes(10, 'a'), {2, 3, 2024}, {4, 5, 6});
  sim.files.Put("\\T\\b.dat", termpeer::Bytes(20, 'b'));
  sim.PlanFrame(termpeer::DataFrameZ({1, 2, 3, 4, 5, "from terminal", termpeer::Bytes{'h', 'i'}}));
  sim.PlanLast(termpeer::Idle());
  termpeer::TerminalLink link(sim, Dial());

  // The terminal's data frame waits for the application; a send meanwhile is refused.
  ASSERT_TRUE(Pump([&] { return Library::Get().Port(1).state.dataPending.load(); }));
  const std::uint8_t mine[] = {'p', 'c'};
  EXPECT_EQ(ZLYDataSend(1, "x", mine, 2, 0, 0, 0, 0, 0, 0), ZLY_RET_DUP);
  char cParam[27] = {};
  std::uint8_t data[2000] = {};
  std::uint32_t length = 0, tLen = 0;
  ASSERT_EQ(ZLYDataRecvEnd(1, cParam, data, &length, nullptr, nullptr, nullptr, &tLen, nullptr), ZLY_RET_OK);
  EXPECT_STREQ(cParam, "from terminal");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), length), "hi");
  EXPECT_EQ(tLen, 4u);
  EXPECT_EQ(ZLYDataRecvEnd(1, cParam, data, &length, nullptr, nullptr, nullptr, nullptr, nullptr), ZLY_RET_DUP);

  // The terminal idles: the PC has the turn.
  std::uint8_t mode = 9;
  ASSERT_TRUE(Pump([&] { return ZLYGetOperationMode(1, &mode) == 0 && mode == 0; }));
  std::int32_t sent = -9;
  std::thread sender([&, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    sent = ZLYDataSend(1, "param", mine, 2, 7, 0, 0, 0, 0, 0);
  });
  ASSERT_TRUE(Pump([&] { return sent != -9; }));
  sender.join();
  EXPECT_EQ(sent, ZLY_RET_OK);
  ASSERT_EQ(sim.dataFrames.size(), 1u);
  EXPECT_EQ(sim.dataFrames[0].cParam, "param");

  ZlyFileInfo list[kFileInfoEntries];
  list[0].attributes = 0x11;
  ASSERT_EQ(ZLYGetFileInfo(1, "\\T\\*.dat", list), ZLY_RET_OK);
  ZlyStatusRecord status;
  ASSERT_TRUE(Pump([&] { return ZLYReadStatus(1, &status) == 0 && status.status == ZLY_STS_END && list[1].size != 0; }));
  EXPECT_STREQ(list[0].name, "\\T\\a.dat");
  EXPECT_EQ(list[0].size, 10u);
  EXPECT_EQ(list[0].year, 2024u);
  EXPECT_EQ(list[0].hour, 4);
  EXPECT_EQ(list[0].attributes, 0x11);  // left as the caller had it
  EXPECT_STREQ(list[1].name, "\\T\\b.dat");
  EXPECT_EQ(list[2].name[0], '\0');

  ASSERT_TRUE(Pump([&] { return ZLYEndSession(1, nullptr) == ZLY_RET_OK; }));
  ASSERT_TRUE(Pump([&] { return link.Finished(); }));
  link.Join();
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->category, 0);
}

}  // namespace
}  // namespace kiv::zly
