// Whole sessions against the terminal simulator: the terminal drives first (uploads, an append,
// requests about PC files, its clock, a data frame), then hands the turn to the PC, which runs a
// script file of every command kind and ends the session.
#include <gtest/gtest.h>

#include <filesystem>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/zly_constants.h"
#include "platform/process/process.h"
#include "scenario_files.h"
#include "session_fixture.h"

namespace kiv::zly {
namespace {

using termpeer::Date;
using termpeer::TerminalSimulator;

TerminalSimulator::OutgoingFile Upload(std::string name, termpeer::Bytes content) {
  TerminalSimulator::OutgoingFile f;
  f.name = std::move(name);
  f.content = std::move(content);
  f.date = {3, 4, 2024};
  f.time = {10, 20, 30};
  return f;
}

TEST_F(LinkSession, TerminalTurnThenScriptEndsWithThePcsEndAndEqualTrees) {
  // The PC's files and script; the terminal's files.
  const auto [a, b, big] = scenario::MakePcFiles([this](const std::filesystem::path& p, std::string_view content) {
    MakeFile(p, std::string(content));
  });
  const auto [x, y] = scenario::PutTerminalFiles(sim.files);

  // The terminal's turn.
  const auto u1 = Pattern(2500, 6);
  sim.PlanFrame(termpeer::Identification(0, {'1', 'A', 'T', 0x00, 'W'}, ""));
  sim.PlanFiles({Upload("C:\\KIV\\IN\\u1.txt", u1), Upload("C:\\KIV\\IN\\u2.txt", {})}, false);
  sim.PlanAppend(Upload("C:\\KIV\\IN\\app.log", Bytes("+more")));
  sim.PlanFrame(termpeer::DeleteRequest(0, "C:\\KIV\\IN\\gone.txt"));
  sim.PlanFrame(termpeer::MoveRequest("C:\\KIV\\IN\\m1.txt", "C:\\KIV\\IN\\Moved.txt"));
  sim.PlanFrame(termpeer::InfoRequest(false, "C:\\KIV\\IN\\u1.txt"));
  sim.PlanFrame(termpeer::TimeRequest());
  sim.PlanFrame(termpeer::FileRequest(false, "C:\\KIV\\APP\\a.txt"));
  sim.PlanFrame(termpeer::DataFrameZ({1, 2, 3, 77, 4, "param", Bytes("payload")}));
  sim.PlanLast(termpeer::Idle());
  ASSERT_TRUE(port.command.Store("/1/E run.scr"));

  EXPECT_EQ(RunSession(), kPcSendsEndIndication);

  // What the terminal sent reached the PC.
  EXPECT_EQ(Content("C/KIV/IN/u1.txt"), Text(u1));
  EXPECT_TRUE(std::filesystem::exists(root_ / "C/KIV/IN/u2.txt"));
  EXPECT_EQ(Content("C/KIV/IN/app.log"), "start+more");
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/KIV/IN/gone.txt"));
  EXPECT_EQ(Content("C/KIV/IN/Moved.txt"), "moving");  // the name keeps its case
  EXPECT_EQ(Content("C/KIV/UP/x.csv"), Text(x));
  EXPECT_EQ(Content("C/KIV/UP/sub/y.csv"), Text(y));
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(std::string(fetched[0].cParam.data()), "param");
  EXPECT_EQ(fetched[0].tLen, 77u);
  EXPECT_EQ(Text({fetched[0].data.begin(), fetched[0].data.begin() + fetched[0].length}), "payload");

  // The terminal's plan got its answers: X, V, J, Z.
  ASSERT_EQ(sim.planReplies.size(), 6u);
  const auto identity = termpeer::ReadIdentity(sim.planReplies[0]);
  ASSERT_TRUE(identity);
  EXPECT_EQ(identity->id, (std::array<std::uint8_t, 5>{'1', 'A', 'T', 0x00, 'W'}));
  const auto info = termpeer::ReadFileHead(sim.planReplies[3]);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->size, 2500u);
  EXPECT_EQ(info->date, (Date{3, 4, 2024}));  // the stamp the header carried
  EXPECT_EQ(info->time, (termpeer::Clock{10, 20, 30}));
  EXPECT_TRUE(termpeer::ReadDateTime(sim.planReplies[4]));

  // What the PC sent reached the terminal, byte for byte.
  const std::pair<const char*, const termpeer::Bytes*> sent[] = {{"\\Flash\\app\\a.txt", &a},
                                                                 {"\\Flash\\app\\sub\\b.bin", &b},
                                                                 {"\\Flash\\app\\full.bin", &big},
                                                                 {"C:\\KIV\\APP\\a.txt", &a}};
  for (const auto& [name, content] : sent) {
    ASSERT_NE(sim.files.Find(name), nullptr) << name;
    EXPECT_EQ(sim.files.Find(name)->content, *content) << name;
  }
  ASSERT_NE(sim.files.Find("\\Flash\\app\\empty.dat"), nullptr);
  EXPECT_TRUE(sim.files.Find("\\Flash\\app\\empty.dat")->content.empty());
  EXPECT_EQ(Text(sim.files.Find("\\Flash\\log.txt")->content), "abc-pc");
  EXPECT_EQ(sim.files.Find("\\Flash\\old.txt"), nullptr);
  EXPECT_EQ(sim.files.Find("\\Flash\\mv.txt"), nullptr);
  ASSERT_NE(sim.files.Find("\\Flash\\moved.txt"), nullptr);
  EXPECT_EQ(sim.files.Find("\\Flash\\moved.txt")->date, (Date{24, 12, 2023}));
  EXPECT_EQ(sim.files.Find("\\Flash\\moved.txt")->attributes, 0x01);

  // The update send found nothing newer: a.txt went once by the script and once by request.
  int headersOfA = 0;
  for (const auto& f : sim.received) {
    if (f.cmd != 'S' || f.sub != 'i') continue;
    const auto head = termpeer::ReadFileHead(f);
    if (head && head->name == "\\Flash\\app\\a.txt") ++headersOfA;
  }
  EXPECT_EQ(headersOfA, 1);

  // Clock, display, buzzer; the reports of the file and disk information.
  ASSERT_EQ(sim.clockSets.size(), 1u);
  EXPECT_EQ(sim.clockSets[0].date, (Date{6, 5, 2024}));
  EXPECT_EQ(sim.clockSets[0].time, (termpeer::Clock{7, 8, 9}));
  EXPECT_EQ(sim.displayed, std::vector<std::string>{"hello"});
  EXPECT_EQ(sim.buzzes, 1);
  EXPECT_NE(Content("C/KIV/FILEINFO.CLP").find("Following are the details of the file  \\Flash\\data\\x.csv"),
            std::string::npos);
  EXPECT_NE(Content("C/KIV/DISKINFO.CLP").find("Following are the details of A Drive"), std::string::npos);
  EXPECT_NE(Content("C/KIV/DISKINFO.CLP").find("Disk Condition  : Disk Exists (Format Finish)"), std::string::npos);

  // The PC ended the session with a normal end frame.
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->category, 0);
  EXPECT_EQ(sim.endedByPc->detail, 0);
  EXPECT_EQ(Count(ZLY_COMMAND_ERROR), 0);
  EXPECT_EQ(port.ReadStatus().status, ZLY_STS_END);
  EXPECT_EQ(sessionNumber, 1);
}

}  // namespace
}  // namespace kiv::zly
