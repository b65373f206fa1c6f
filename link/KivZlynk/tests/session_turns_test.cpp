// The turns of a session: who drives when, the application's data exchange and operation mode,
// the waits and their time-outs, the ends of a session, and child programs run by a script.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "kivzlynk/link_errors.h"
#include "kivzlynk/zly_constants.h"
#include "platform/clock/clock.h"
#include "platform/process/process.h"
#include "session_fixture.h"

namespace kiv::zly {
namespace {

std::string Child(const std::string& arguments) {
  return (kiv::process::ProgramFolder() / "platform_test_child").string() + " " + arguments;
}

TEST_F(LinkSession, DataSendWaitsForThePcsTurnThenTheCommandEndsTheSession) {
  sim.PlanPause(3000);  // the terminal is busy first
  sim.PlanLast(termpeer::Idle());
  int sent = -1;
  const int result = RunSessionWith([&](Session& session) {
    const std::string data = "hello";
    sent = session.SendData({1, 2, 3, 4, 5, "param"}, std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), 0);
    EXPECT_EQ(session.GetOperationMode(), 0);
    port.command.Store("/1// ");
  });
  EXPECT_EQ(sent, ZLY_RET_OK);
  EXPECT_EQ(result, kPcSendsEndIndication);
  ASSERT_EQ(sim.dataFrames.size(), 1u);
  EXPECT_EQ(Text(sim.dataFrames[0].payload), "hello");
  EXPECT_EQ(sim.dataFrames[0].cParam, "param");
  EXPECT_EQ(sim.dataFrames[0].tLen, 4u);
}

TEST_F(LinkSession, DataSendTimeOutEndsTheSessionWhenThePcNextDrives) {
  sim.PlanPause(2000);
  sim.PlanLast(termpeer::Idle());
  int sent = 0;
  const int result = RunSessionWith([&](Session& session) {
    const std::uint8_t data[] = {1};
    sent = session.SendData({}, data, 500);
  });
  EXPECT_EQ(sent, ZLY_RET_TOUT);
  EXPECT_EQ(result, kTimeoutError);
  EXPECT_EQ(Count(ZLY_COMMAND_ERROR), 1);
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->detail, 0x08);
  EXPECT_TRUE(sim.dataFrames.empty());
}

TEST_F(LinkSession, WithoutACommandThePcsTurnEndsAfterTheCommandWait) {
  port.cmdRunWaitTout = 10;
  sim.PlanLast(termpeer::Idle());
  const std::uint64_t start = kiv::clock::NowMs();
  EXPECT_EQ(RunSession(), kCommandTimeoutError);
  EXPECT_GE(kiv::clock::NowMs() - start, 11000u);
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->category, 0x05);
  EXPECT_EQ(sim.endedByPc->detail, 0x04);
}

TEST_F(LinkSession, ServerModeGivesTheTurnBackToTheTerminal) {
  sim.PlanFrame(termpeer::TimeRequest());
  sim.PlanLast(termpeer::Idle());
  const int result = RunSessionWith([&](Session& session) {
    while (session.GetOperationMode() != 0) win::Sleep(10);
    port.serverMode = true;
    while (session.GetOperationMode() != 1) win::Sleep(10);
    // Back in the terminal's turn the application closes the port.
    port.abort = true;
  });
  EXPECT_EQ(result, kBreakKeyInterrupt);
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->category, 0xF8);
  EXPECT_FALSE(port.serverMode.load());
}

// Server mode asked right after a setter: the queued line runs first, then the terminal has the
// turn back.
TEST_F(LinkSession, ServerModeAfterASetterRunsTheQueuedLineFirst) {
  sim.PlanFrame(termpeer::TimeRequest());
  sim.PlanLast(termpeer::Idle());
  const int result = RunSessionWith([&](Session& session) {
    while (session.GetOperationMode() != 0) win::Sleep(1);
    ASSERT_TRUE(port.command.Store("/1/P queued"));
    port.serverMode = true;
    while (session.GetOperationMode() != 1) win::Sleep(10);
    port.abort = true;
  });
  EXPECT_EQ(result, kBreakKeyInterrupt);
  EXPECT_EQ(sim.displayed, std::vector<std::string>{"queued"});
}

TEST_F(LinkSession, TheTerminalsNormalEndIsIndicatedAndNotAnswered) {
  std::vector<Delivery> indications;
  settings.notify = [&](LinkEvent event, int, Delivery delivery) {
    if (event == ZLY_INDICATION_END) indications.push_back(delivery);
    OnEvent(event);
  };
  sim.PlanFiles({{"C:\\KIV\\up.txt", Bytes("up"), {1, 1, 2024}, {}, 0}}, false);
  sim.PlanLast(termpeer::EndFrame(0, 0));
  EXPECT_EQ(RunSession(), kEndIndicationFromHt);
  EXPECT_EQ(Content("C/KIV/up.txt"), "up");
  EXPECT_EQ(indications, std::vector<Delivery>{Delivery::Send});
  EXPECT_EQ(port.ReadStatus().status, ZLY_STS_INDICATION_END);
  EXPECT_EQ(Count(ZLY_COMMAND_ERROR), 0);
  EXPECT_FALSE(sim.endedByPc);  // nothing is sent back to a terminal that ended
}

TEST_F(LinkSession, AnUnfetchedDataFrameEndsTheTerminalsTurnAfterTheRequestTimeout) {
  settings.notify = [](LinkEvent, int, Delivery) {};  // the application never fetches
  port.cmdReqWaitTout = 5;
  sim.PlanFrame(termpeer::DataFrameZ({0, 0, 0, 0, 0, "p", Bytes("x")}));
  EXPECT_EQ(RunSession(), kTimeoutError);
  EXPECT_TRUE(port.dataPending.load());
  EXPECT_TRUE(sim.planReplies.empty());
}

TEST_F(LinkSession, AnUnknownStateEndsWithAProtocolErrorAndTheNumberWraps) {
  Session session(settings, port);
  session.SetSessionNumber(255);
  session.StartInState(9);
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  StreamTransport transport{UniqueFd(fds[0])};
  termpeer::TerminalLink link(sim, UniqueFd(fds[1]));
  EXPECT_EQ(session.Run(transport), kOtherProtocolError);
  transport.Close();
  link.Join();
  EXPECT_EQ(session.SessionNumber(), 0);
  ASSERT_TRUE(sim.endedByPc);
  EXPECT_EQ(sim.endedByPc->category, 0x01);
  EXPECT_EQ(sim.endedByPc->detail, 0x06);
}

struct ChildCase {
  const char* name;
  std::string commandLine;
  int code;
  std::uint8_t category;  // of the error frame, when the session fails
  std::uint8_t detail;
};

class ChildPrograms : public LinkSession, public ::testing::WithParamInterface<ChildCase> {};

TEST_P(ChildPrograms, EndTheirStepByTheirExitCode) {
  const ChildCase& c = GetParam();
  MakeFile("C/KIV/c.scr", "/C " + c.commandLine + "\n/B\n");
  ASSERT_TRUE(port.command.Store("/1/E c.scr"));
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunSession(), c.code) << c.name;
  if (c.code == kPcSendsEndIndication) {
    EXPECT_EQ(sim.buzzes, 1) << c.name;
  } else {
    EXPECT_EQ(sim.buzzes, 0) << c.name;
    ASSERT_TRUE(sim.endedByPc) << c.name;
    EXPECT_EQ(sim.endedByPc->category, c.category) << c.name;
    EXPECT_EQ(sim.endedByPc->detail, c.detail) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exits, ChildPrograms,
    ::testing::Values(ChildCase{"Success", Child("exit 5"), kPcSendsEndIndication, 0, 0},
                      ChildCase{"ErrorThree", Child("exit -3"), 100, 0xF5, 0x03},
                      ChildCase{"ErrorTen", Child("exit -10"), 107, 0xF5, 0x0A},
                      ChildCase{"ElevenIsNoError", Child("exit -11"), kPcSendsEndIndication, 0, 0},
                      ChildCase{"Missing", "no_such_program_anywhere", kSpawnError, 0x05, 0x03}),
    [](const ::testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

TEST_F(LinkSession, AChildInheritsNoDescriptorOfTheLink) {
  const std::string listing = (root_ / "fds").string();
  ASSERT_TRUE(port.command.Store("/1/C " + Child("fds " + listing)));
  sim.PlanLast(termpeer::Idle());
  port.cmdRunWaitTout = 1;
  EXPECT_EQ(RunSession(), kCommandTimeoutError);
  std::istringstream listed(Content("fds"));
  std::vector<int> fds;
  for (int fd; listed >> fd;) fds.push_back(fd);
  ASSERT_FALSE(fds.empty());
  for (int fd : fds) EXPECT_LE(fd, 3) << Content("fds");  // standard streams and the result pipe
}

TEST_F(LinkSession, ScriptFilesThatCannotRunEndTheSessionBeforeAnyStep) {
  struct Case {
    const char* name;
    std::string content;
    int code;
  };
  const Case cases[] = {{"TooBig", "/B\n" + std::string(32765, ' '), kScriptFileTooBig},
                        {"LineThatDoesNotCompile", "/B /X\n/B\n", kParameterError}};
  for (const Case& c : cases) {
    MakeFile("C/KIV/s.scr", c.content);
    sim = termpeer::TerminalSimulator();
    port.command.Store("/1/E s.scr");
    sim.PlanLast(termpeer::Idle());
    EXPECT_EQ(RunSession(), c.code) << c.name;
    EXPECT_EQ(sim.buzzes, 0) << c.name;
  }
}

TEST_F(LinkSession, AScriptWithoutAnEndLineEndsTheSessionAtItsEnd) {
  MakeFile("C/KIV/s.scr", "/B\n/P hi\n/P done");
  port.command.Store("/1/E s.scr");
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunSession(), kPcSendsEndIndication);
  EXPECT_EQ(sim.buzzes, 1);
  EXPECT_EQ(sim.displayed, (std::vector<std::string>{"hi", "done"}));
}

// Each update line of a script file moves its own set: a later comparison line, compiled while
// the send before it is still to run, leaves that send's names alone. The records name the line
// whose step ended, not the line compiled ahead of it: a caller that takes the end of a buzzer or
// of the session for the script's end must not stop the transfer before it.
TEST_F(LinkSession, UpdateLinesOfAScriptFileEachMoveTheirSet) {
  MakeFile("C/KIV/OUT/a.txt", "a");
  MakeFile("C/KIV/OUT/b.txt", "b");
  sim.files.Put("\\Flash\\r\\t1.dat", Bytes("t1"));
  sim.files.Put("\\Flash\\r\\t2.dat", Bytes("t2"));
  MakeFile("C/KIV/s.scr",
           "/SU C:\\KIV\\OUT\\*.txt \\Flash\\IN\r\n/RU \\Flash\\r\\*.dat C:\\KIV\\r\r\n/P moved\r\n");
  port.command.Store("/1/E s.scr");
  sim.PlanLast(termpeer::Idle());
  std::vector<std::uint32_t> ended;  // the function of each command end
  settings.notify = [&](LinkEvent event, int, Delivery) {
    if (event == ZLY_COMMAND_END) {
      kiv::MutexLock records(port.recordsMutex);
      if (port.status.status == ZLY_STS_END) ended.push_back(port.status.function);
    }
    OnEvent(event);
  };
  EXPECT_EQ(RunSession(), kPcSendsEndIndication);
  // The comparison and each file of both update lines, the display, the end.
  EXPECT_EQ(ended, (std::vector<std::uint32_t>{ZLY_FILESEND_EXEC, ZLY_FILESEND_EXEC, ZLY_FILESEND_EXEC, ZLY_FILERECV_EXEC,
                                               ZLY_FILERECV_EXEC, ZLY_FILERECV_EXEC, ZLY_DISPSTR_EXEC, ZLY_NON_EXEC}));
  ASSERT_NE(sim.files.Find("\\Flash\\IN\\a.txt"), nullptr);
  ASSERT_NE(sim.files.Find("\\Flash\\IN\\b.txt"), nullptr);
  EXPECT_EQ(Content("C/KIV/r/t1.dat"), "t1");
  EXPECT_EQ(Content("C/KIV/r/t2.dat"), "t2");
  EXPECT_EQ(sim.displayed, std::vector<std::string>{"moved"});
}

TEST_F(LinkSession, ATerminalsScriptWaitsForAQueuedCommand) {
  MakeFile("C/KIV/t.scr", "/P from the terminal\n");
  port.command.Store("/1/B");
  port.cmdRunWaitTout = 1;
  sim.PlanLast(termpeer::ScriptRequest("t.scr"));
  EXPECT_EQ(RunSession(), kCommandTimeoutError);
  EXPECT_EQ(sim.buzzes, 1);
  EXPECT_TRUE(sim.displayed.empty());
}

}  // namespace
}  // namespace kiv::zly

namespace kiv::zly {
namespace {

struct QueuedAfterEndCase {
  const char* name;
  const char* command;
};

// The application sees a command's end (its status reads END) and at once queues the next line:
// that line runs, whatever the session still does to finish the command before.
class ALineQueuedAtACommandsEnd : public LinkSession, public ::testing::WithParamInterface<QueuedAfterEndCase> {};

TEST_P(ALineQueuedAtACommandsEnd, IsNeverLost) {
  const QueuedAfterEndCase& c = GetParam();
  MakeFile("C/KIV/a.txt", "a");
  bool queued = false;
  settings.notify = [&](LinkEvent event, int, Delivery) {
    OnEvent(event);
    if (event != ZLY_COMMAND_END || queued) return;
    EXPECT_EQ(port.Status(), ZLY_STS_END);
    queued = port.command.Store("/1/P \"next\"");
  };
  ASSERT_TRUE(port.command.Store(c.command));
  port.cmdRunWaitTout = 1;
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunSession(), kCommandTimeoutError) << c.name;
  EXPECT_TRUE(queued) << c.name;
  ASSERT_FALSE(sim.displayed.empty()) << c.name;
  EXPECT_EQ(sim.displayed.back(), "next") << c.name;
  EXPECT_EQ(std::count(sim.displayed.begin(), sim.displayed.end(), "next"), 1) << c.name;
  EXPECT_TRUE(port.command.Empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Commands, ALineQueuedAtACommandsEnd,
                         ::testing::Values(QueuedAfterEndCase{"Display", "/1/P \"first\""},
                                           QueuedAfterEndCase{"Buzzer", "/1/B "},
                                           QueuedAfterEndCase{"Send", "/1/S C:\\KIV\\a.txt \\Flash"},
                                           QueuedAfterEndCase{"Clock", "/1/T 2024-03-02 07:06:05"}),
                         [](const ::testing::TestParamInfo<QueuedAfterEndCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kiv::zly
