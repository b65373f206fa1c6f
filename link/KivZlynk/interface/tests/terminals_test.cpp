// Several terminals at once over loopback TCP: the connection limit, the address table, and
// terminals that fail while the others go on.
#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "kivzlynk/link_errors.h"
#include "library_fixture.h"
#include "platform/process/process.h"
#include "platform/registry/registry.h"

namespace kiv::zly {
namespace {

termpeer::TerminalSimulator::OutgoingFile Upload(const std::string& name, const std::string& content) {
  return {name, termpeer::Bytes(content.begin(), content.end()), {1, 1, 2024}, {}, 0};
}

// Whether the PC closed a connection without a word.
bool ClosedAtOnce(int fd) {
  char b;
  return ::recv(fd, &b, 1, 0) == 0;
}

TEST_F(LinkLibrary, TerminalsWithinTheLimitAreServedAndTheNextIsRefusedAndLogged) {
  SetDebugLevel(u"1");
  const std::size_t logBefore = DebugLog(0).size();
  ASSERT_EQ(InitTcp(20), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(0), ZLY_RET_OK);
  std::vector<std::unique_ptr<termpeer::TerminalSimulator>> sims;
  std::vector<std::unique_ptr<termpeer::TerminalLink>> links;
  for (int i = 1; i <= 20; ++i) {
    auto sim = std::make_unique<termpeer::TerminalSimulator>();
    sim->PlanPause(2000);  // all twenty hold their connections at once
    sim->PlanFiles({Upload("C:\\KIV\\IN\\t" + std::to_string(i) + ".txt", "from " + std::to_string(i))}, false);
    sim->PlanLast(termpeer::EndFrame(0, 0));
    links.push_back(std::make_unique<termpeer::TerminalLink>(*sim, Dial(("127.0.0." + std::to_string(i)).c_str())));
    sims.push_back(std::move(sim));
  }
  UniqueFd refused = Dial("127.0.0.21");
  EXPECT_TRUE(ClosedAtOnce(refused.get()));
  for (auto& link : links) {
    ASSERT_TRUE(Pump([&] { return link->Finished(); }));
    link->Join();
  }
  for (int i = 1; i <= 20; ++i) {
    EXPECT_EQ(Content("C/KIV/IN/t" + std::to_string(i) + ".txt"), "from " + std::to_string(i)) << i;
  }
  EXPECT_EQ(std::count(events.begin(), events.end(), Event{ZLY_INDICATION_END, 0}), 0);
  int indications = 0;
  for (const Event& e : events) indications += e.event == ZLY_INDICATION_END;
  EXPECT_EQ(indications, 20);
  EXPECT_NE(DebugLog(0).find("No More Connection 20 (127.0.0.21)", logBefore), std::string::npos);
}

// On a scaled clock: a virtual one may run past the greeting's time-out while a loaded machine
// has not yet handed the terminal's answer over the loopback connection.
TEST_F(LinkLibrary, InOldModeARefusedTerminalIsToldWhy) {
  kiv::clock::UseScaled(10);
  ASSERT_EQ(InitTcp(1, nullptr, ZLY_IF_TCPIP), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(0), ZLY_RET_OK);
  termpeer::TerminalSimulator holder;
  holder.PlanPause(3000);
  holder.PlanLast(termpeer::EndFrame(0, 0));
  termpeer::TerminalLink link(holder, Dial(), termpeer::TerminalLink::Framing::Packets);
  ASSERT_TRUE(Await([&] { return Seen({ZLY_OPEN_END, 1}); }));
  UniqueFd refused = Dial("127.0.0.2");
  std::uint8_t packet[31] = {};
  ASSERT_EQ(::recv(refused.get(), packet, sizeof packet, MSG_WAITALL), 31);
  EXPECT_EQ(packet[0], 0x10);
  EXPECT_EQ(packet[2], 23);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(packet + 8)), "No More Connection 1");
  const std::uint8_t taken[8] = {0x12};
  ASSERT_EQ(::send(refused.get(), taken, sizeof taken, 0), 8);
  std::uint8_t end[8] = {};
  ASSERT_EQ(::recv(refused.get(), end, sizeof end, MSG_WAITALL), 8);
  EXPECT_EQ(end[0], 0x0C);
  EXPECT_TRUE(ClosedAtOnce(refused.get()));
  ASSERT_TRUE(Await([&] { return link.Finished(); }));
  link.Join();
}

// A peer that does not finish the old mode's greeting is no terminal of the link: its socket is
// closed, no session starts for it, and its port takes the next terminal.
TEST_F(LinkLibrary, InOldModeAFailedGreetingClosesItsSocketAndFreesItsPort) {
  ASSERT_EQ(InitTcp(1, nullptr, ZLY_IF_TCPIP), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  UniqueFd stranger = Dial();
  std::uint8_t greeting[8] = {};
  ASSERT_EQ(::recv(stranger.get(), greeting, sizeof greeting, MSG_WAITALL), 8);
  EXPECT_EQ(greeting[0], 0x0B);
  ::shutdown(stranger.get(), SHUT_WR);  // says nothing more
  pollfd closed{stranger.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&closed, 1, 10000), 1);  // host time: a socket left open must not hold the test
  EXPECT_TRUE(ClosedAtOnce(stranger.get()));
  // The connection's thread frees the port right after the close.
  ASSERT_TRUE(Pump([] { return !Library::Get().Port(1).taken.load() && Library::Get().tcpConnections.load() == 0; }));
  termpeer::TerminalSimulator sim;
  sim.PlanLast(termpeer::EndFrame(0, 0));
  termpeer::TerminalLink link(sim, Dial(), termpeer::TerminalLink::Framing::Packets);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_INDICATION_END, 1}); }));
  ASSERT_TRUE(Pump([&] { return link.Finished(); }));
  link.Join();
  // One session on the port: the terminal's, none for the stranger.
  EXPECT_EQ(std::count(events.begin(), events.end(), Event{ZLY_OPEN_END, 1}), 1);
  EXPECT_FALSE(Seen({ZLY_COMMAND_ERROR, 1}));
}

TEST_F(LinkLibrary, AnAddressTableGivesPortsByAddressAndRefusesOthers) {
  ZlyIpEntry table[254] = {};
  std::snprintf(table[4], sizeof table[4], "127.0.0.5");
  ASSERT_EQ(InitTcp(4, table), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);  // an opened port with an empty entry is no way in
  UniqueFd stranger = Dial("127.0.0.6");
  EXPECT_TRUE(ClosedAtOnce(stranger.get()));
  termpeer::TerminalSimulator sim;
  sim.PlanFrame(termpeer::TimeRequest());
  sim.PlanLast(termpeer::EndFrame(0, 0));
  termpeer::TerminalLink link(sim, Dial("127.0.0.5"));
  ASSERT_TRUE(Pump([&] { return link.Finished(); }));
  link.Join();
  EXPECT_EQ(sim.planReplies.size(), 1u);
  EXPECT_TRUE(Seen({ZLY_INDICATION_END, 5}));
  EXPECT_FALSE(Seen({ZLY_OPEN_END, 5}));  // port 5 was not opened: served all the same
}

TEST_F(LinkLibrary, ATerminalThatFailsEndsItsOwnSessionOnly) {
  MakeFile("C/KIV/IN/keep.txt", "good");
  ASSERT_EQ(InitTcp(4), ZLY_RET_OK);
  for (std::uint32_t p = 1; p <= 3; ++p) ASSERT_EQ(ZLYOpen(p), ZLY_RET_OK);
  ASSERT_EQ(ZLYSetRetryTimeout(1, 0, 0, 0), ZLY_RET_NG);  // not connected yet

  // Port 1: hangs up in the middle of a file. Port 2: connects and stays silent. Port 3: works.
  termpeer::TerminalSimulator cut, silent, good;
  cut.Arrange(termpeer::TerminalSimulator::Fault::Truncate, 'S', 'd');
  cut.PlanFiles({Upload("C:\\KIV\\IN\\keep.txt", std::string(5000, 'x'))}, true);
  good.PlanPause(1000);
  good.PlanFiles({Upload("C:\\KIV\\IN\\good.txt", "fine")}, false);
  good.PlanLast(termpeer::EndFrame(0, 0));
  termpeer::TerminalLink cutLink(cut, Dial("127.0.0.1"));
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_STATUS_CHANGE1, 1}); }));
  termpeer::TerminalLink silentLink(silent, Dial("127.0.0.2"));
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 2}); }));
  ASSERT_EQ(ZLYSetRetryTimeout(2, 0, 0, 10), ZLY_RET_OK);
  termpeer::TerminalLink goodLink(good, Dial("127.0.0.3"));
  cutLink.Stop();

  ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_ERROR, 1}) && Seen({ZLY_COMMAND_ERROR, 2}) && goodLink.Finished(); }));
  goodLink.Join();
  cutLink.Join();
  ZlyErrStatRecord error;
  ASSERT_EQ(ZLYReadErrStat(1, &error), ZLY_RET_OK);
  EXPECT_EQ(error.category, ErrorTableRow(kCommunicationError).category);
  EXPECT_EQ(error.detail, ErrorTableRow(kCommunicationError).detail);
  ASSERT_EQ(ZLYReadErrStat(2, &error), ZLY_RET_OK);
  EXPECT_EQ(error.detail, ErrorTableRow(kTimeoutError).detail);
  ASSERT_EQ(ZLYReadErrStat(2, &error), ZLY_RET_OK);
  EXPECT_EQ(error.detail, 0);  // read once, then cleared
  EXPECT_EQ(Content("C/KIV/IN/keep.txt"), "good");
  EXPECT_EQ(Content("C/KIV/IN/good.txt"), "fine");
  silentLink.Stop();
  ASSERT_TRUE(Pump([&] { return silentLink.Finished(); }));
}

std::size_t ThreadsOfThisProcess() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(LinkLibrary, DeInitEndsEverySessionAndPostsNothingAfterItsEnd) {
  // The stop worker of an earlier test's DeInit may still be ending: it is not this run's.
  if (Library::Get().deinitThread.joinable()) Library::Get().deinitThread.join();
  const std::size_t threadsBefore = ThreadsOfThisProcess();
  ASSERT_EQ(InitTcp(4), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_END, 0}); }));
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  termpeer::TerminalSimulator idle;  // connected and silent in its turn
  termpeer::TerminalLink link(idle, Dial());
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 1}); }));
  ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
  EXPECT_EQ(ZLYDeInit(), ZLY_RET_DUP);
  ASSERT_TRUE(Pump([&] { return std::count(events.begin(), events.end(), Event{ZLY_COMMAND_END, 0}) == 2; }));
  ASSERT_TRUE(Pump([&] { return link.Finished(); }));  // the PC hung up
  link.Join();
  const std::size_t seen = events.size();
  Pump([] { return false; }, 2000);
  EXPECT_EQ(events.size(), seen);
  EXPECT_EQ(ZLYOpen(1), ZLY_RET_NG);
  // The stop worker has posted its last event; the next Init would join it.
  if (Library::Get().deinitThread.joinable()) Library::Get().deinitThread.join();
  // Every thread of the library has ended (a thread of an earlier test may have ended too).
  EXPECT_LE(ThreadsOfThisProcess(), threadsBefore);
}

// A program that a script runs on the PC does not hold the library's end: DeInit ends while
// the program still runs, and the program is left to run on.
TEST_F(LinkLibrary, DeInitEndsWhileAProgramTheScriptStartedStillRuns) {
  if (Library::Get().deinitThread.joinable()) Library::Get().deinitThread.join();
  // The program runs in host time.
  kiv::clock::UseReal();
  ASSERT_EQ(InitTcp(1), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_END, 0}); }));
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  termpeer::TerminalSimulator terminal;
  terminal.PlanLast(termpeer::Idle());
  termpeer::TerminalLink link(terminal, Dial());
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 1}); }));
  const std::string started = (root_ / "started").string(), release = (root_ / "release").string(),
                    ended = (root_ / "ended").string();
  // The program runs until the test releases it.
  MakeFile("C/KIV/child.scr", "/C /bin/sh -c \"touch '" + started + "'; while [ ! -e '" + release +
                                  "' ]; do sleep 0.05; done; touch '" + ended + "'\"\r\n");
  ASSERT_EQ(ZLYSetScript(1, "child.scr"), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return std::filesystem::exists(started); }));
  ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
  // The library's last event comes while the program is still held.
  const bool deInitEnded =
      Pump([&] { return std::count(events.begin(), events.end(), Event{ZLY_COMMAND_END, 0}) == 2; }, 20000);
  const bool programHeld = !std::filesystem::exists(ended);
  std::ofstream(release) << "go";
  EXPECT_TRUE(deInitEnded);
  EXPECT_TRUE(programHeld);
  ASSERT_TRUE(Pump([&] { return std::filesystem::exists(ended); }));
  ASSERT_TRUE(Pump([&] { return link.Finished(); }));
  link.Join();
}

}  // namespace
}  // namespace kiv::zly
