// A terminal that misbehaves (wrong check, a cut frame, silence, a file whose size is not what
// its header says, blocks out of order) and one that asks for what it must not have: each ends
// the session with its code, and no file of the PC is left half written or changed outside the
// terminal's root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/zly_constants.h"
#include "platform/process/process.h"
#include "session_fixture.h"

namespace kiv::zly {
namespace {

using Fault = termpeer::TerminalSimulator::Fault;
using termpeer::TerminalSimulator;

TerminalSimulator::OutgoingFile Upload(std::string name, termpeer::Bytes content, std::int64_t sizeDelta = 0) {
  TerminalSimulator::OutgoingFile f;
  f.name = std::move(name);
  f.content = std::move(content);
  f.sizeDelta = sizeDelta;
  return f;
}

// Files of the PC's folder besides the one kept: a spool file left behind shows here.
std::vector<std::string> FolderNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Misbehaviour {
  const char* name;
  Fault fault;
  char letter;
  std::uint8_t sub;
  std::int64_t sizeDelta;
  bool pcDrives;  // the PC asked for the file; else the terminal sends it on its own
  int code;
};

class HostileTerminal : public LinkSession, public ::testing::WithParamInterface<Misbehaviour> {};

TEST_P(HostileTerminal, EndsWithItsCodeAndKeepsTheGoodFile) {
  const Misbehaviour& m = GetParam();
  MakeFile("C/KIV/IN/keep.txt", "good");
  const auto content = Pattern(5000, 9);
  sim.Arrange(m.fault, m.letter, m.sub);
  if (m.pcDrives) {
    sim.files.Put("\\Flash\\keep.txt", content);
    ASSERT_TRUE(port.command.Store("/1/RO \\Flash\\keep.txt C:\\KIV\\IN"));
    sim.PlanLast(termpeer::Idle());
  } else {
    sim.PlanFiles({Upload("C:\\KIV\\IN\\keep.txt", content, m.sizeDelta)}, true);
  }

  EXPECT_EQ(RunSession(), m.code) << m.name;
  EXPECT_EQ(Content("C/KIV/IN/keep.txt"), "good") << m.name;
  EXPECT_EQ(FolderNames(root_ / "C/KIV/IN"), std::vector<std::string>{"keep.txt"}) << m.name;
  // The PC told the terminal why, with the table's bytes.
  ASSERT_TRUE(sim.endedByPc || sim.Silenced()) << m.name;
  if (!sim.Silenced()) {
    EXPECT_EQ(sim.endedByPc->category, ErrorTableRow(m.code).category) << m.name;
    EXPECT_EQ(sim.endedByPc->detail, ErrorTableRow(m.code).detail) << m.name;
  }
  EXPECT_EQ(port.ReadStatus().status, ZLY_STS_ERROR) << m.name;
  EXPECT_EQ(port.error.side, ZLY_SIDE_PC) << m.name;
  // A wait that ran out names the call that waited and its code.
  if (m.code == kTimeoutError) {
    EXPECT_STREQ(port.error.fName, "select") << m.name;
    EXPECT_EQ(port.error.lastErr, static_cast<std::uint32_t>(ETIMEDOUT)) << m.name;
  } else {
    EXPECT_STREQ(port.error.fName, "") << m.name;
  }
  EXPECT_EQ(Count(ZLY_COMMAND_ERROR), 1) << m.name;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HostileTerminal,
    ::testing::Values(
        Misbehaviour{"BadCheckOnTheHeader", Fault::BadCheck, 'S', 'i', 0, false, kCheckSumError},
        Misbehaviour{"CutDataBlock", Fault::Truncate, 'S', 'd', 0, false, kTimeoutError},
        Misbehaviour{"SilentAfterTheAnnouncement", Fault::Silence, 'S', 'i', 0, false, kTimeoutError},
        Misbehaviour{"BlockOutOfOrder", Fault::SkipBlockNumber, 'S', 'd', 0, false, kSequenceNumberError},
        Misbehaviour{"FewerBytesThanAnnounced", Fault::None, 0, 0, 10, false, kFileSizeError},
        Misbehaviour{"MoreBytesThanAnnounced", Fault::None, 0, 0, -10, false, kFileSizeError},
        Misbehaviour{"AskedFileCut", Fault::Truncate, 'S', 'd', 0, true, kTimeoutError},
        Misbehaviour{"AskedFileWithBadCheck", Fault::BadCheck, 'S', 'd', 0, true, kCheckSumError},
        Misbehaviour{"AskedFileOutOfOrder", Fault::SkipBlockNumber, 'S', 'd', 0, true, kSequenceNumberError}),
    [](const ::testing::TestParamInfo<Misbehaviour>& info) { return std::string(info.param.name); });

TEST_F(LinkSession, ASourceThatShrinksWhileSentEndsWithAnErrorFrame) {
  MakeFile("C/KIV/big.bin", Text(Pattern(300000, 3)));  // more than the library reads at once
  port.cmdRunWaitTout = 1;
  // The application (or anyone) cuts the file after the first block has gone out.
  settings.notify = [this](LinkEvent event, int, Delivery) {
    if (event == ZLY_STATUS_CHANGE2) std::filesystem::resize_file(root_ / "C/KIV/big.bin", 100);
    OnEvent(event);
  };
  ASSERT_TRUE(port.command.Store("/1/S C:\\KIV\\big.bin \\Flash"));
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunSession(), kReadError);
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->category, 0x03);
  EXPECT_EQ(sim.endedByPc->detail, 0x1E);
  EXPECT_EQ(sim.files.Find("\\Flash\\big.bin"), nullptr);  // the terminal never got a last block
}

TEST_F(LinkSession, ASilentTerminalEndsItsTurnAfterTheRequestTimeout) {
  port.cmdReqWaitTout = 5;
  const std::uint64_t start = kiv::clock::NowMs();
  EXPECT_EQ(RunSession(), kTimeoutError);
  const std::uint64_t waited = kiv::clock::NowMs() - start;
  EXPECT_GT(waited, 5000u);
  EXPECT_LT(waited, 7000u);
  EXPECT_EQ(port.error.command, ZLY_CMD_NON);
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->detail, 0x08);  // Timeout Error
}

// ---- requests the terminal must not have granted

struct Request {
  const char* name;
  termpeer::Frame frame;
  std::uint8_t command;  // error-record command of the refused step
};

class RefusedRequest : public LinkSession, public ::testing::WithParamInterface<Request> {
 protected:
  void SetUp() override {
    LinkSession::SetUp();
    settings.terminalRoot = "C:\\KIV";
    MakeFile("C/secret.txt", "secret");
    MakeFile("D/other.txt", "other");
    MakeFile("C/KIV/a.txt", "a");
    std::filesystem::create_directory_symlink(root_ / "C", root_ / "C/KIV/link");
  }
  std::map<std::string, std::string> Outside() {
    return {{"secret", Content("C/secret.txt")}, {"other", Content("D/other.txt")}, {"a", Content("C/KIV/a.txt")}};
  }
};

TEST_P(RefusedRequest, IsRefusedAndNothingOutsideTheRootChanges) {
  const Request& r = GetParam();
  const auto before = Outside();
  sim.PlanFrame(r.frame);
  EXPECT_EQ(RunSession(), kNotExecuteCommand) << r.name;
  EXPECT_EQ(Outside(), before) << r.name;
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/stolen.txt")) << r.name;
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/evil.txt")) << r.name;
  EXPECT_EQ(port.error.command, r.command) << r.name;
  EXPECT_EQ(port.error.category, 0x01) << r.name;
  EXPECT_EQ(port.error.detail, 0x02) << r.name;
  ASSERT_TRUE(sim.endedByPc) << r.name;
  EXPECT_EQ(sim.endedByPc->detail, 0x02) << r.name;
  // No file the terminal was not entitled to went out.
  for (const auto& f : sim.received) EXPECT_FALSE(f.cmd == 'S' && f.sub == 'i') << r.name;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedRequest,
    ::testing::Values(
        Request{"DeleteUpAndOut", termpeer::DeleteRequest(0, "C:\\KIV\\..\\secret.txt"), ZLY_CMD_FILE_DEL},
        Request{"DeleteOnAnotherDrive", termpeer::DeleteRequest(2, "D:\\other.txt"), ZLY_CMD_FILE_DEL},
        Request{"DeleteThroughALinkOut", termpeer::DeleteRequest(0, "C:\\KIV\\link\\secret.txt"), ZLY_CMD_FILE_DEL},
        Request{"DeleteTheRootItself", termpeer::DeleteRequest(3, "C:\\KIV\\"), ZLY_CMD_FILE_DEL},
        Request{"MoveOut", termpeer::MoveRequest("C:\\KIV\\a.txt", "C:\\KIV\\..\\stolen.txt"), ZLY_CMD_FILE_MOV},
        Request{"MoveIn", termpeer::MoveRequest("C:\\secret.txt", "C:\\KIV\\s.txt"), ZLY_CMD_FILE_MOV},
        Request{"FetchOutside", termpeer::FileRequest(false, "C:\\secret.txt"), 0},
        Request{"FetchThroughALink", termpeer::FileRequest(true, "C:\\KIV\\link\\*.txt"), 0},
        Request{"DescribeOutside", termpeer::InfoRequest(false, "C:\\KIV\\..\\secret.txt"), ZLY_CMD_FILE_INFO_SEND},
        Request{"AppendOutside", termpeer::FileHeaderFrame('A', {1, {1, 1, 2024}, {}, 0x20, "C:\\secret.txt"}),
                ZLY_CMD_FILE_ADD},
        Request{"ScriptByPath", termpeer::ScriptRequest("..\\x.scr"), 0}),
    [](const ::testing::TestParamInfo<Request>& info) { return std::string(info.param.name); });

// ---- names the terminal gives in answer to the PC's receives

struct AnsweredName {
  const char* name;
  const char* line;      // the application's receive
  const char* terminal;  // the name the terminal's header (or listing) carries
  std::uint8_t command = ZLY_CMD_FILE_TREQ;  // of the refused step
};

class HostileAnswer : public LinkSession, public ::testing::WithParamInterface<AnsweredName> {
 protected:
  void SetUp() override {
    LinkSession::SetUp();
    MakeFile("C/pwnR.txt", "canary");
    MakeFile("C/KIV/KivLink.ini", "settings");
    MakeFile("D/pwnR.txt", "other drive");
    MakeDir("C/KIV/IN");
    std::filesystem::create_directory_symlink(root_ / "C", root_ / "C/KIV/IN/out");
  }
  std::map<std::string, std::string> Canaries() {
    return {{"c", Content("C/pwnR.txt")}, {"ini", Content("C/KIV/KivLink.ini")}, {"d", Content("D/pwnR.txt")}};
  }
};

TEST_P(HostileAnswer, IsRefusedAndNothingIsWritten) {
  const AnsweredName& a = GetParam();
  const auto before = Canaries();
  sim.files.Put(a.terminal, Bytes("pwned"));
  ASSERT_TRUE(port.command.Store(a.line));
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunSession(), kNotExecuteCommand) << a.name;
  EXPECT_EQ(Canaries(), before) << a.name;
  EXPECT_EQ(FolderNames(root_ / "C"), (std::vector<std::string>{"KIV", "pwnR.txt"})) << a.name;
  EXPECT_EQ(FolderNames(root_ / "C/KIV"), (std::vector<std::string>{"IN", "KivLink.ini"})) << a.name;
  EXPECT_EQ(FolderNames(root_ / "C/KIV/IN"), std::vector<std::string>{"out"}) << a.name;
  EXPECT_EQ(port.error.command, a.command) << a.name;
  ASSERT_TRUE(sim.endedByPc) << a.name;
  EXPECT_EQ(sim.endedByPc->detail, 0x02) << a.name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileAnswer,
    ::testing::Values(
        AnsweredName{"SlashesClimbOut", "/1/RO \\Flash\\*.txt C:\\KIV\\IN", "\\Flash\\x/../../../pwnR.txt"},
        AnsweredName{"SlashesClimbToTheSettings", "/1/RO \\Flash\\*.ini C:\\KIV\\IN", "\\Flash\\x/../KivLink.ini"},
        AnsweredName{"LastPartIsDots", "/1/RO \\Flash\\x* C:\\KIV\\IN", "\\Flash\\x/.."},
        AnsweredName{"BackslashesClimbInARecursiveReceive", "/1/RRO \\Flash\\*.txt C:\\KIV\\IN",
                     "\\Flash\\sub\\..\\..\\..\\pwnR.txt"},
        AnsweredName{"SlashesClimbInARecursiveReceive", "/1/RRO \\Flash\\*.txt C:\\KIV\\IN",
                     "\\Flash\\sub/../../../pwnR.txt"},
        AnsweredName{"DriveLetter", "/1/RO C:\\pwnR.txt C:\\KIV\\IN", "C:\\pwnR.txt"},
        AnsweredName{"DriveRelative", "/1/RO D:pwnR.txt C:\\KIV\\IN", "D:pwnR.txt"},
        AnsweredName{"Share", "/1/RO \\\\srv\\share\\pwnR.txt C:\\KIV\\IN", "\\\\srv\\share\\pwnR.txt"},
        AnsweredName{"ThroughALinkOut", "/1/RRO \\Flash\\*.txt C:\\KIV\\IN", "\\Flash\\out\\pwnR.txt"},
        AnsweredName{"UpdateClimbsOut", "/1/RUO \\Flash\\*.txt C:\\KIV\\IN", "\\Flash\\x/../../../pwnR.txt",
                     0}),
    [](const ::testing::TestParamInfo<AnsweredName>& info) { return std::string(info.param.name); });

TEST_F(LinkSession, ANameInBothSeparatorsArrivesBelowTheDestination) {
  sim.files.Put("\\Flash\\a\\b/c.txt", Bytes("deep"));
  ASSERT_TRUE(port.command.Store("/1/RR \\Flash\\*.txt C:\\KIV\\IN"));
  port.cmdRunWaitTout = 1;
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunSession(), kCommandTimeoutError);
  EXPECT_EQ(Content("C/KIV/IN/a/b/c.txt"), "deep");
}

TEST_F(LinkSession, AnUploadNamedOutsideTheRootIsRefused) {
  settings.terminalRoot = "C:\\KIV";
  sim.PlanFiles({Upload("C:\\KIV\\..\\evil.txt", Bytes("evil"))}, true);
  EXPECT_EQ(RunSession(), kNotExecuteCommand);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/evil.txt"));
  EXPECT_EQ(port.error.command, ZLY_CMD_FILE_TREQ);
}

// Roots and a kept-out folder inside one of them, as the link program sets them: the client's
// own folder stays out of reach while the folders beside it are open.
TEST_F(LinkSession, AKeptOutFolderInsideARootIsNeverWritten) {
  settings.terminalRoot = "C:\\Kiv ; C:\\Data";
  settings.terminalKeepOut = "C:\\Kiv\\VUVUDUZ";
  MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", "settings");
  MakeFile("C/Kiv/VUVUDUZ/KivDBCmd", "program");
  struct Case {
    const char* name;
    int code;
  };
  static constexpr Case kCases[] = {
      {"C:\\Kiv\\VUVUDUZ\\KivLink.ini", kNotExecuteCommand},
      {"C:\\Kiv\\vuvuduz\\KivDBCmd", kNotExecuteCommand},
      {"C:\\Kiv\\SRC\\..\\VUVUDUZ\\KivDB.ini", kNotExecuteCommand},
      {"C:\\Kiv\\SRC\\up.dat", kEndIndicationFromHt},
      {"C:\\Data\\up.dat", kEndIndicationFromHt},
  };
  for (const Case& c : kCases) {
    sim = TerminalSimulator();
    sim.PlanFiles({Upload(c.name, Bytes("from the terminal"))}, true);
    sim.PlanLast(termpeer::EndFrame(0, 0));
    EXPECT_EQ(RunSession(), c.code) << c.name;
  }
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/KivLink.ini"), "settings");
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/KivDBCmd"), "program");
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Kiv/VUVUDUZ/KivDB.ini"));
  EXPECT_EQ(Content("C/Kiv/SRC/up.dat"), "from the terminal");
  EXPECT_EQ(Content("C/Data/up.dat"), "from the terminal");
}

// ---- folders the terminal may only read, and folders kept out of a root

struct Reach {
  const char* name;
  std::function<void(TerminalSimulator&)> plan;
  int code;
};

// The roots as the link program gives them: folders the terminal writes to (one of them holding
// the program folder, which stays out), and a folder its scripts only send from.
class FolderReach : public LinkSession, public ::testing::WithParamInterface<Reach> {
 protected:
  void SetUp() override {
    LinkSession::SetUp();
    settings.terminalRoot = "C:\\Kiv ;C:\\Data\\IN ";
    settings.terminalReadRoot = " C:\\Data\\MT";
    settings.terminalKeepOut = "C:\\Kiv\\VUVUDUZ";
    MakeFile("C/Kiv/keep.txt", "kept");
    MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", "settings");
    MakeFile("C/Data/MT/m.txt", "master");
    MakeFile("C/Data/IN/i.txt", "in");
    MakeFile("C/Data/d.txt", "book");
  }
  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_ / "C")) {
      if (e.is_regular_file()) files[std::filesystem::relative(e.path(), root_).string()] = Content(
          std::filesystem::relative(e.path(), root_).string());
    }
    return files;
  }
};

TEST_P(FolderReach, ChangesOnlyWhatTheTerminalMayWrite) {
  const Reach& r = GetParam();
  const auto before = Files();
  r.plan(sim);
  sim.PlanLast(termpeer::EndFrame(0, 0));
  EXPECT_EQ(RunSession(), r.code) << r.name;
  if (r.code != kEndIndicationFromHt) {
    EXPECT_EQ(Files(), before) << r.name;
    ASSERT_TRUE(sim.endedByPc) << r.name;
    EXPECT_EQ(sim.endedByPc->category, ErrorTableRow(r.code).category) << r.name;
    EXPECT_EQ(sim.endedByPc->detail, ErrorTableRow(r.code).detail) << r.name;
  }
}

auto Push(std::string name) {
  return [name](TerminalSimulator& t) { t.PlanFiles({Upload(name, termpeer::Bytes{0x70, 0x75, 0x73, 0x68})}, true); };
}
auto Ask(termpeer::Frame frame) {
  return [frame](TerminalSimulator& t) { t.PlanFrame(frame); };
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderReach,
    ::testing::Values(
        Reach{"PushIntoASendSource", Push("C:\\Data\\MT\\m.txt"), kNotExecuteCommand},
        Reach{"PushIntoTheParentOfADestination", Push("C:\\Data\\d.txt"), kNotExecuteCommand},
        Reach{"PushThroughDotsIntoTheProgramFolder", Push("C:\\Kiv\\IN\\..\\VUVUDUZ\\KivLink.ini"),
              kNotExecuteCommand},
        Reach{"AppendToASendSource",
              Ask(termpeer::FileHeaderFrame('A', {1, {1, 1, 2024}, {}, 0x20, "C:\\Data\\MT\\m.txt"})),
              kNotExecuteCommand},
        Reach{"DeleteInASendSource", Ask(termpeer::DeleteRequest(0, "C:\\Data\\MT\\m.txt")), kNotExecuteCommand},
        Reach{"DeleteAllOfASendSource", Ask(termpeer::DeleteRequest(3, "C:\\Data\\MT\\*.*")), kNotExecuteCommand},
        Reach{"DeleteAllOfTheProgramFolder", Ask(termpeer::DeleteRequest(0, "C:\\Kiv\\VUVUDUZ\\*.*")),
              kNotExecuteCommand},
        Reach{"DeleteAllOfTheProgramFolderThroughDots",
              Ask(termpeer::DeleteRequest(1, "C:\\Kiv\\IN\\..\\VUVUDUZ\\*.*")), kNotExecuteCommand},
        Reach{"DeleteAllOfTheProgramFolderInSlashes", Ask(termpeer::DeleteRequest(3, "C:/Kiv/IN/../VUVUDUZ/*.*")),
              kNotExecuteCommand},
        Reach{"PushInSlashesIntoASendSource", Push("C:/Data/IN/../MT/m.txt"), kNotExecuteCommand},
        // The pattern's folder is the terminal's, one of its matches is not: nothing goes.
        Reach{"DeleteAPatternThatMatchesTheProgramFolder", Ask(termpeer::DeleteRequest(3, "C:\\Kiv\\*")),
              kNotExecuteCommand},
        Reach{"DeleteInTheParentOfADestination", Ask(termpeer::DeleteRequest(1, "C:\\Data\\*.txt")),
              kNotExecuteCommand},
        Reach{"MoveOutOfASendSource", Ask(termpeer::MoveRequest("C:\\Data\\MT\\m.txt", "C:\\Data\\IN\\m.txt")),
              kNotExecuteCommand},
        Reach{"MoveIntoASendSource", Ask(termpeer::MoveRequest("C:\\Data\\IN\\i.txt", "C:\\Data\\MT\\i.txt")),
              kNotExecuteCommand},
        Reach{"ListTheProgramFolder", Ask(termpeer::InfoRequest(false, "C:\\Kiv\\VUVUDUZ\\*.*")),
              kNotExecuteCommand},
        Reach{"FetchFromTheParentOfADestination", Ask(termpeer::FileRequest(false, "C:\\Data\\d.txt")),
              kNotExecuteCommand},
        // What the terminal may do: read a send source, write a destination.
        Reach{"FetchFromASendSource", Ask(termpeer::FileRequest(false, "C:\\Data\\MT\\m.txt")),
              kEndIndicationFromHt},
        Reach{"ListASendSource", Ask(termpeer::InfoRequest(false, "C:\\Data\\MT\\*.txt")), kEndIndicationFromHt},
        Reach{"PushIntoADestination", Push("C:\\Data\\IN\\new.txt"), kEndIndicationFromHt}),
    [](const ::testing::TestParamInfo<Reach>& info) { return std::string(info.param.name); });

TEST_F(FolderReach, WhatTheTerminalMayReachArrives) {
  sim.PlanFrame(termpeer::FileRequest(false, "C:\\Data\\MT\\m.txt"));
  sim.PlanFiles({Upload("C:\\Data\\IN\\new.txt", Bytes("push"))}, true);
  sim.PlanFrame(termpeer::MoveRequest("C:\\Kiv\\keep.txt", "C:\\Data\\IN\\moved.txt"));
  sim.PlanFrame(termpeer::DeleteRequest(0, "C:\\Data\\IN\\i.txt"));
  sim.PlanLast(termpeer::EndFrame(0, 0));
  EXPECT_EQ(RunSession(), kEndIndicationFromHt);
  const termpeer::TerminalFile* fetched = sim.files.Find("C:\\Data\\MT\\m.txt");
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(Text(fetched->content), "master");
  EXPECT_EQ(Content("C/Data/IN/new.txt"), "push");
  EXPECT_EQ(Content("C/Data/IN/moved.txt"), "kept");
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Data/IN/i.txt"));
  EXPECT_EQ(Content("C/Data/MT/m.txt"), "master");
}

TEST_F(LinkSession, SettingsTurnOffTheTerminalsDeleteAndMove) {
  MakeFile("C/KIV/a.txt", "a");
  for (const bool deleting : {true, false}) {
    settings.terminalMayDelete = !deleting;
    settings.terminalMayMove = deleting;
    sim = TerminalSimulator();
    sim.PlanFrame(deleting ? termpeer::DeleteRequest(0, "C:\\KIV\\a.txt")
                           : termpeer::MoveRequest("C:\\KIV\\a.txt", "C:\\KIV\\b.txt"));
    EXPECT_EQ(RunSession(), kNotExecuteCommand);
    EXPECT_EQ(Content("C/KIV/a.txt"), "a");
  }
}

TEST_F(LinkSession, AScriptTheTerminalAsksForRunsNoProgram) {
  const std::string marker = (root_ / "ran").string();
  const std::string child = (kiv::process::ProgramFolder() / "platform_test_child").string();
  MakeFile("C/KIV/t.scr", "/B\n/C " + child + " fds " + marker + "\n");
  sim.PlanLast(termpeer::ScriptRequest("t.scr"));
  EXPECT_EQ(RunSession(), kParameterError);
  EXPECT_FALSE(std::filesystem::exists(marker));
  EXPECT_EQ(sim.buzzes, 1);  // the line before ran
}

}  // namespace
}  // namespace kiv::zly
