// The link library through its exports: argument checks, the lines the setters queue, and
// terminals that dial the PC over loopback TCP, served until the application's command ends.
#include <gtest/gtest.h>

#include <functional>

#include "kivzlynk/link_errors.h"
#include "library_fixture.h"

namespace kiv::zly {
namespace {

// A port that the setters see as open and connected, without a terminal behind it.
void FakeConnected(int port) {
  PortSlot& slot = Library::Get().Port(port);
  slot.state.openRequested = true;
  slot.state.connected = true;
}

struct InitCase {
  const char* name;
  std::function<void(ZlyInitParams&)> change;
  std::int32_t result;
};

TEST_F(LinkLibrary, InitChecksItsArgumentsAndRunsOnceAtATime) {
  const InitCase cases[] = {
      {"TypeOne", [](ZlyInitParams& p) { p.inter_face = 1; }, ZLY_RET_PRM},
      {"TypeSeven", [](ZlyInitParams& p) { p.inter_face = 7; }, ZLY_RET_PRM},
      {"NoSendSize", [](ZlyInitParams& p) { p.max_send_size = 0; }, ZLY_RET_PRM},
      {"SendSizeAboveAFrame", [](ZlyInitParams& p) { p.max_send_size = 2033; }, ZLY_RET_PRM},
      {"LongCommandWait", [](ZlyInitParams& p) { p.cmd_run_wait_tout = 32768; }, ZLY_RET_PRM},
      {"ChildThroughTwo", [](ZlyInitParams& p) { p.child_through = 2; }, ZLY_RET_PRM},
      {"EmptyPath", [](ZlyInitParams& p) { p.path[0] = '\0'; }, ZLY_RET_PRM},
  };
  for (const InitCase& c : cases) {
    ZlyInitParams p = params;
    p.inter_face = ZLY_IF_TCPIP_NEW;
    c.change(p);
    EXPECT_EQ(ZLYInit(&p, nullptr, 1, 0, nullptr, 0, 0, 0, 0, nullptr, 0), c.result) << c.name;
  }
  params.inter_face = ZLY_IF_RS232C;
  EXPECT_EQ(ZLYInit(&params, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 0), ZLY_RET_PRM);  // no COM settings
  EXPECT_EQ(ZLYDeInit(), ZLY_RET_DUP);

  ASSERT_EQ(InitTcp(1), ZLY_RET_OK);
  EXPECT_EQ(InitTcp(1), ZLY_RET_DUP);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_END, 0}); }));
  ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); }));
  events.clear();
  params.max_send_size = 2032;
  EXPECT_EQ(InitTcp(1), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_END, 0}); }));
}

struct SetterCase {
  const char* name;
  std::function<std::int32_t()> call;
  std::int32_t result;
  const char* line;  // queued on success
};

TEST_F(LinkLibrary, SettersQueueQuotedLinesAndRefuseWhatCouldEndTheirCommand) {
  ASSERT_EQ(InitTcp(4), ZLY_RET_OK);
  FakeConnected(1);
  ZlyFileInfo list[kFileInfoEntries];
  ZlyDiskInfo disk;
  ZlyDateTime dt{2, 3, 2024, 5, 6, 7};
  ZlyFileInfo info{};
  std::snprintf(info.name, sizeof info.name, "\\a.txt");
  info.day = 31, info.month = 12, info.year = 2023, info.hour = 23, info.minute = 59, info.second = 58;
  info.size = 10;
  info.attributes = kInfoHidden | kInfoReadOnly;
  const std::string longName(1990, 'x');
  const SetterCase cases[] = {
      {"Script", [] { return ZLYSetScript(1, "a b.scr"); }, ZLY_RET_OK, "/1/E \"a b.scr\""},
      {"SendPlain", [] { return ZLYFileSend(1, 1, "C:\\a.txt", "\\T"); }, ZLY_RET_OK, "/1/S \"C:\\a.txt\" \"\\T\""},
      {"SendLowByteCounts", [] { return ZLYFileSend(1, 0x10E, "a", "b"); }, ZLY_RET_OK, "/1/SORU \"a\" \"b\""},
      {"SendNoFlags", [] { return ZLYFileSend(1, 0, "a", "b"); }, ZLY_RET_PRM, nullptr},
      {"SendFlagSixteen", [] { return ZLYFileSend(1, 16, "a", "b"); }, ZLY_RET_PRM, nullptr},
      {"Receive", [] { return ZLYFileRecv(1, 2, "\\T\\*.csv", "C:\\in"); }, ZLY_RET_OK, "/1/RO \"\\T\\*.csv\" \"C:\\in\""},
      {"AppendSend", [] { return ZLYFileAppendSend(1, "a", "b"); }, ZLY_RET_OK, "/1/AS \"a\" \"b\""},
      {"AppendReceive", [] { return ZLYFileAppendRecv(1, "a", "b"); }, ZLY_RET_OK, "/1/AR \"a\" \"b\""},
      {"Delete", [] { return ZLYFileDelete(1, 7, "\\T\\x"); }, ZLY_RET_OK, "/1/DOR \"\\T\\x\""},
      {"Move", [] { return ZLYFileMove(1, "\\a", "\\b"); }, ZLY_RET_OK, "/1/N \"\\a\" \"\\b\""},
      {"FileInfo", [&] { return ZLYGetFileInfo(1, "\\T\\*.*", list); }, ZLY_RET_OK, "/1/I \"\\T\\*.*\""},
      {"SetFileInfo", [&] { return ZLYSetFileInfo(1, &info); }, ZLY_RET_OK,
       "/1/XHR \"\\a.txt\" 10 2023-12-31 23:59:58"},
      {"Buzzer", [] { return ZLYBuzzer(1); }, ZLY_RET_OK, "/1/B "},
      {"Display", [] { return ZLYDispStr(1, "hello world"); }, ZLY_RET_OK, "/1/P \"hello world\""},
      {"ClockNow", [] { return ZLYSetDateTime(1, nullptr); }, ZLY_RET_OK, "/1/T  "},
      {"Clock", [&] { return ZLYSetDateTime(1, &dt); }, ZLY_RET_OK, "/1/T 2024-03-02 07:06:05"},
      {"DiskLowerCase", [&] { return ZLYGetDiskInfo(1, 'c', &disk); }, ZLY_RET_OK, "/1/I c:"},
      {"DiskDigit", [&] { return ZLYGetDiskInfo(1, '1', &disk); }, ZLY_RET_PRM, nullptr},
      {"Exec", [] { return ZLYExec(1, "prog", "/p x.txt"); }, ZLY_RET_OK, "/1/C \"prog\" /p x.txt"},
      {"Format", [] { return ZLYFormat(1, 'b'); }, ZLY_RET_OK, "/1/F b:"},
      // No value can close its quotes, start another command or end the line.
      {"QuoteInName", [] { return ZLYFileSend(1, 1, "a\" /D \"\\x", "b"); }, ZLY_RET_PRM, nullptr},
      {"SlashInName", [] { return ZLYFileDelete(1, 1, "\\x/B"); }, ZLY_RET_PRM, nullptr},
      {"SlashInText", [] { return ZLYDispStr(1, "a//"); }, ZLY_RET_PRM, nullptr},
      {"LineFeedInName", [] { return ZLYSetScript(1, "a\n/B"); }, ZLY_RET_PRM, nullptr},
      {"ReturnInText", [] { return ZLYDispStr(1, "a\rb"); }, ZLY_RET_PRM, nullptr},
      {"ExecEndingInASlash", [] { return ZLYExec(1, "prog", "x /"); }, ZLY_RET_PRM, nullptr},
      {"LineThatDoesNotFit", [&] { return ZLYFileSend(1, 1, longName.c_str(), "b"); }, ZLY_RET_PRM, nullptr},
      {"PortTwoIsNotConnected", [] { return ZLYBuzzer(2); }, ZLY_RET_NG, nullptr},
      {"PortOutOfRange", [] { return ZLYBuzzer(255); }, ZLY_RET_PRM, nullptr},
  };
  CommandBuffer& buffer = Library::Get().Port(1).state.command;
  for (const SetterCase& c : cases) {
    buffer.Store("/1/previous");
    EXPECT_EQ(c.call(), c.result) << c.name;
    EXPECT_EQ(buffer.Copy(), c.line != nullptr ? c.line : "/1/previous") << c.name;
  }
  // The end command needs a finished status; the setters refuse while a command runs.
  Library::Get().Port(1).state.SetStatus(ZLY_STS_RUNNING);
  EXPECT_EQ(ZLYBuzzer(1), ZLY_RET_DUP);
  Library::Get().Port(1).state.SetStatus(ZLY_STS_END);
  EXPECT_EQ(ZLYEndSession(1, "5 /B"), ZLY_RET_PRM);  // the end code is a number
  EXPECT_EQ(ZLYEndSession(1, nullptr), ZLY_RET_OK);
  EXPECT_EQ(buffer.Copy(), "/1// ");
}

class TcpModes : public LinkLibrary, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(TcpModes, ATerminalIsServedUntilTheCommandEnds) {
  const bool oldMode = GetParam() == ZLY_IF_TCPIP;
  MakeFile("C/KIV/app.dat", std::string(20000, 'a') + "application");
  MakeFile("C/KIV/s.scr", "/S C:\\KIV\\app.dat \\Flash\n/B\n");
  ASSERT_EQ(InitTcp(4, nullptr, GetParam()), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_END, 0}); }));
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  termpeer::TerminalSimulator sim;
  sim.PlanLast(termpeer::Idle());
  termpeer::TerminalLink link(sim, Dial(),
                              oldMode ? termpeer::TerminalLink::Framing::Packets : termpeer::TerminalLink::Framing::Raw);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 1}); }));
  ZlyDeviceInfo device;
  ASSERT_EQ(ZLYGetDeviceInfo(1, &device), ZLY_RET_OK);
  EXPECT_EQ(device.if_status, 2);
  EXPECT_STREQ(device.ipaddr, "127.0.0.1");
  ASSERT_EQ(ZLYSetScript(1, "s.scr"), ZLY_RET_OK);
  // The script ends the session at its end; the port stays open for the next terminal.
  ASSERT_TRUE(Pump([&] { return link.Finished(); }));
  link.Join();
  ZlyStatusRecord status;
  ASSERT_TRUE(Pump([&] { return ZLYReadStatus(1, &status) == 0 && !Library::Get().Port(1).state.connected.load(); }));
  ASSERT_EQ(ZLYClose(1), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_CLOSE_END, 1}); }));
  ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return std::count(events.begin(), events.end(), Event{ZLY_COMMAND_END, 0}) == 2; }));

  ASSERT_NE(sim.files.Find("\\Flash\\app.dat"), nullptr);
  EXPECT_EQ(std::string(sim.files.Find("\\Flash\\app.dat")->content.begin(), sim.files.Find("\\Flash\\app.dat")->content.end()),
            std::string(20000, 'a') + "application");
  EXPECT_EQ(sim.buzzes, 1);
  // The order of events the application sees.
  std::vector<Event> order;
  for (const Event& e : events) {
    if (e.event != ZLY_STATUS_CHANGE2) order.push_back(e);
  }
  const std::vector<Event> expected{{ZLY_COMMAND_END, 0},    {ZLY_OPEN_END, 1},    {ZLY_STATUS_CHANGE1, 1},
                                    {ZLY_COMMAND_END, 1},    {ZLY_STATUS_CHANGE1, 1}, {ZLY_COMMAND_END, 1},
                                    {ZLY_COMMAND_END, 1},    {ZLY_CLOSE_END, 1},   {ZLY_COMMAND_END, 0}};
  EXPECT_EQ(order, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, TcpModes, ::testing::Values(ZLY_IF_TCPIP_NEW, ZLY_IF_TCPIP),
                         [](const ::testing::TestParamInfo<std::uint8_t>& info) {
                           return info.param == ZLY_IF_TCPIP ? std::string("Packets") : std::string("Raw");
                         });

// The system class the library's choices hang on, from the version the machine reports.
TEST_F(LinkLibrary, TheSystemClassFollowsTheVersion) {
  const std::pair<const char*, int> kSystems[] = {{"95", 2},   {"98", 3},    {"me", 4}, {"nt4", 1}, {"2000", 5},
                                                  {"xp", 6},   {"vista", 8}, {"7", 255}, {"10", 255}};
  for (const auto& [system, expected] : kSystems) {
    UseWithIni(std::string("[machine]\nkind=PC\ncodepage=932\nsystem=") + system + "\n");
    EXPECT_EQ(OsClass(), expected) << system;
  }
}

// ---- the library's interface, type by type

struct InterfaceCase {
  const char* name;
  const char* system;  // of the machine
  std::uint8_t type;
  std::uint32_t maxDevice;
  std::uint32_t sessionWait;
  std::int32_t init;
  std::int32_t openAll = ZLY_RET_OK;  // ZLYOpen(0)
  std::uint32_t lastPort = 0;         // the highest port ZLYOpen and ZLYReadErrStat take
  std::uint32_t sessionWaitKept = 0;
  int irdaErrorRecord = -1;  // where an IrDA error before open is read (-1: no IrDA)
};

class LibraryInterface : public LinkLibrary, public ::testing::WithParamInterface<InterfaceCase> {};

TEST_P(LibraryInterface, TakesThePortsAndSettingsOfItsType) {
  const InterfaceCase& c = GetParam();
  UseWithIni(std::string("[machine]\nkind=PC\ncodepage=932\nsystem=") + c.system + "\n");
  params.inter_face = c.type;
  tcpPort = kiv::testing::FreeLoopbackPort();
  ASSERT_EQ(ZLYInit(&params, nullptr, 254, static_cast<std::uint32_t>(tcpPort), nullptr, c.maxDevice, c.sessionWait,
                    15000, 0, nullptr, 0),
            c.init);
  if (c.init != ZLY_RET_OK) return;
  if (c.sessionWaitKept != 0) {
    EXPECT_EQ(Library::Get().sessionWaitTime, c.sessionWaitKept);
  }
  EXPECT_EQ(ZLYOpen(0), c.openAll);
  Pump([] { return !Library::Get().openAllPending.load(); });
  if (c.openAll == ZLY_RET_OK) {
    // Every port of the type is asked for; the one past the last does not exist.
    for (std::uint32_t p = 1; p <= c.lastPort; ++p) {
      EXPECT_TRUE(Library::Get().Port(static_cast<int>(p)).state.openRequested.load()) << p;
    }
    EXPECT_EQ(ZLYOpen(c.lastPort), ZLY_RET_DUP);
  }
  EXPECT_EQ(ZLYOpen(c.lastPort + 1), ZLY_RET_PRM);
  ZlyErrStatRecord record{};
  EXPECT_EQ(ZLYReadErrStat(c.lastPort, &record), ZLY_RET_OK);
  EXPECT_EQ(ZLYReadErrStat(c.lastPort + 1, &record), ZLY_RET_PRM);
  if (c.irdaErrorRecord >= 0) {
    ReportOpenError(Library::Get(), kConnectError, "connect", 111, OpenErrorFrom::Irda);
    ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_ERROR, c.irdaErrorRecord}); }));
    ASSERT_EQ(ZLYReadErrStat(static_cast<std::uint32_t>(c.irdaErrorRecord), &record), ZLY_RET_OK);
    EXPECT_EQ(record.category, ErrorTableRow(kConnectError).category);
    EXPECT_EQ(record.detail, ErrorTableRow(kConnectError).detail);
    EXPECT_STREQ(record.fName, "connect");
    EXPECT_EQ(record.lastErr, 111u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, LibraryInterface,
    ::testing::Values(
        InterfaceCase{"RawTcp", "xp", ZLY_IF_TCPIP_NEW, 0, 0, ZLY_RET_OK, ZLY_RET_OK, 254},
        InterfaceCase{"EveryInterface", "xp", ZLY_IF_ALL, 1, 6000, ZLY_RET_OK, ZLY_RET_OK, 254, 0, 3},
        InterfaceCase{"EveryInterfaceWithSeveralIrdaDevices", "xp", ZLY_IF_ALL, 2, 6000, ZLY_RET_OK, ZLY_RET_OK, 254, 0,
                      0},
        InterfaceCase{"SeveralIrdaDevices", "xp", ZLY_IF_BSBB_IOBOX, 2, 6000, ZLY_RET_OK, ZLY_RET_OK, 127, 0, 0},
        InterfaceCase{"OneIrdaDevice", "xp", ZLY_IF_BSBB_IOBOX, 1, 6000, ZLY_RET_OK, ZLY_RET_PRM, 1, 0, 1},
        // The older systems: one IrDA device whatever is asked, a fixed session wait, and no
        // every-interface library.
        InterfaceCase{"IrdaOnWindows98", "98", ZLY_IF_BSBB_IOBOX, 0, 0, ZLY_RET_OK, ZLY_RET_PRM, 1, 6000},
        InterfaceCase{"IrdaOnNt4", "nt4", ZLY_IF_BSBB_IOBOX, 9, 0, ZLY_RET_OK, ZLY_RET_PRM, 1, 8000},
        InterfaceCase{"IrdaOnXpChecksTheDeviceCount", "xp", ZLY_IF_BSBB_IOBOX, 0, 6000, ZLY_RET_PRM},
        InterfaceCase{"EveryInterfaceOnWindowsMe", "me", ZLY_IF_ALL, 1, 6000, ZLY_RET_PRM}),
    [](const ::testing::TestParamInfo<InterfaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kiv::zly
