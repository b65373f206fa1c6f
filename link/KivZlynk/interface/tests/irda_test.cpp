// The IrDA socket transports and loops over the machine's infrared family (devices in range as
// Unix sockets in its run folder): enumeration, IAS, the service a system connects to, the
// several-device table and hold time, and sessions with terminals in range.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "irda_ports.h"
#include "irda_transport.h"
#include "kivzlynk/link_answers.h"
#include "library_fixture.h"
#include "platform/devices/device_setup.h"
#include "platform/devices/irda.h"
#include "platform/machine/machine.h"

namespace kiv::zly {
namespace {

using kiv::irda::DeviceInRange;

std::vector<std::uint8_t> DeviceListBytes(std::uint32_t count, const std::vector<std::string>& names) {
  std::vector<std::uint8_t> bytes(4);
  std::memcpy(bytes.data(), &count, 4);
  for (std::size_t i = 0; i < names.size(); ++i) {
    kiv::irda::IRDA_DEVICE_INFO info{};
    info.irdaDeviceID[3] = static_cast<std::uint8_t>(i + 1);
    std::memcpy(info.irdaDeviceName, names[i].data(), std::min<std::size_t>(names[i].size(), 22));
    const auto* p = reinterpret_cast<const std::uint8_t*>(&info);
    bytes.insert(bytes.end(), p, p + sizeof info);
  }
  return bytes;
}

TEST(IrdaAnswers, DeviceListsAreReadWithinTheirBytesAndNames) {
  struct Case {
    const char* what;
    std::uint32_t count;
    std::vector<std::string> names;
    std::size_t cut;  // bytes taken off the end
    std::vector<std::string> expected;
  };
  const std::vector<std::string> ten{"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9"};
  const Case cases[] = {
      {"more than 8: the first 8", 10, ten, 0, {"T0", "T1", "T2", "T3", "T4", "T5", "T6", "T7"}},
      {"a name without its NUL", 1, {std::string(22, 'N')}, 0, {std::string(22, 'N')}},
      {"a count past the entries", 5, {"A", "B"}, 0, {"A", "B"}},
      {"a cut entry", 2, {"A", "B"}, 1, {"A"}},
      {"no entries", 0, {"A"}, 0, {}},
  };
  for (const Case& c : cases) {
    auto bytes = DeviceListBytes(c.count, c.names);
    bytes.resize(bytes.size() - c.cut);
    std::vector<std::string> names;
    for (const auto& d : ParseDeviceList(bytes)) names.push_back(d.name);
    EXPECT_EQ(names, c.expected) << c.what;
  }
  EXPECT_TRUE(ParseDeviceList(std::vector<std::uint8_t>{1, 0}).empty());
}

TEST(IrdaAnswers, OnlyAnIntegerIasAnswerGivesASelector) {
  kiv::irda::IAS_QUERY q{};
  q.irdaAttribType = kiv::irda::IAS_ATTRIB_INT;
  q.irdaAttribute.irdaAttribInt = 3;
  const auto* p = reinterpret_cast<const std::uint8_t*>(&q);
  EXPECT_EQ(ParseIasAnswer(std::span(p, sizeof q)), 3);
  EXPECT_EQ(ParseIasAnswer(std::span(p, 331)), std::nullopt);  // cut inside the value
  q.irdaAttribType = kiv::irda::IAS_ATTRIB_STR;
  EXPECT_EQ(ParseIasAnswer(std::span(p, sizeof q)), std::nullopt);
}

TEST(UsbAnswers, ChunkAnswersGiveWhatWasTaken) {
  struct Case {
    std::size_t chunk;
    std::string bytes;
    UsbChunkAnswer::Step last;
    std::size_t taken;
  };
  const Case cases[] = {
      {4096, "R", UsbChunkAnswer::Step::Taken, 4096},
      {4096, "x\x01R", UsbChunkAnswer::Step::Taken, 4096},
      {4096, std::string("M\x64\x00", 3), UsbChunkAnswer::Step::Taken, 3996},
      {1000, std::string("M\x90\x01", 3), UsbChunkAnswer::Step::Taken, 600},
      {904, std::string("M\x89\x03", 3), UsbChunkAnswer::Step::ProtocolError, 0},
  };
  for (const Case& c : cases) {
    UsbChunkAnswer answer(c.chunk);
    UsbChunkAnswer::Step step = UsbChunkAnswer::Step::More;
    for (char b : c.bytes) step = answer.Feed(static_cast<std::uint8_t>(b));
    EXPECT_EQ(step, c.last) << c.bytes;
    if (step == UsbChunkAnswer::Step::Taken) {
      EXPECT_EQ(answer.Taken(), c.taken) << c.bytes;
    }
  }
  UsbChunkAnswer more(10);
  EXPECT_EQ(more.Feed('M'), UsbChunkAnswer::Step::SendGo);
}

TEST(IrdaPorts, ADeviceGetsItsNamedPortOrNone) {
  std::array<std::string, kDeviceTableSize> table{};
  table[1] = "HT-B";  // port 2
  table[4] = "ht-e";  // port 5
  std::set<int> taken{5};
  std::set<int> opened{1, 2, 3, 4, 5, 6};
  IrdaPortRules rules;
  rules.table = &table;
  rules.tableGiven = true;
  rules.taken = [&](int p) { return taken.count(p) != 0; };
  rules.opened = [&](int p) { return opened.count(p) != 0; };
  EXPECT_EQ(ChooseIrdaPort("HT-B", rules), 2);
  EXPECT_EQ(ChooseIrdaPort("HT-E", rules), std::nullopt);  // its port is taken: no other
  EXPECT_EQ(ChooseIrdaPort("HT-X", rules), 1);             // the first empty entry
  rules.allInterfaces = true;
  EXPECT_EQ(ChooseIrdaPort("HT-X", rules), 3);
  rules.tableGiven = false;
  table = {};
  opened = {1, 2, 9, 10, 11};
  EXPECT_EQ(ChooseIrdaPort("HT-X", rules), 9);
  taken = {9, 10};
  EXPECT_EQ(ChooseIrdaPort("HT-X", rules), std::nullopt);  // 3..10 only
}

class IrdaRange : public LinkLibrary {
 protected:
  void SetUp() override {
    LinkLibrary::SetUp();
    kiv::clock::UseScaled(100);
  }
  void UseSystem(const std::string& system) { UseWithIni("[machine]\nkind=PC\ncodepage=932\nsystem=" + system + "\n"); }
};

TEST_F(IrdaRange, EnumerationSeesTheFirstEightDevicesInRange) {
  std::vector<std::unique_ptr<DeviceInRange>> devices;
  for (std::uint32_t id = 10; id >= 1; --id) devices.push_back(std::make_unique<DeviceInRange>(id, "HT" + std::to_string(id)));
  std::vector<IrdaDevice> seen;
  ASSERT_EQ(EnumerateIrda(&seen), 0);
  ASSERT_EQ(seen.size(), 8u);
  EXPECT_EQ(seen.front().name, "HT1");
  EXPECT_EQ(seen.back().name, "HT8");
  devices.clear();
  EXPECT_EQ(EnumerateIrda(&seen), kIrdaNoDevice);
}

// A device takes a PC whose preamble comes a moment after its connect, also when it accepts with
// a deadline of now: dropped, the PC's connect had succeeded and its session ended at once.
TEST_F(IrdaRange, ADeviceWaitsForThePreambleOfAConnectedPc) {
  DeviceInRange device(9, "HT9");
  ASSERT_TRUE(device.ok());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (kiv::machine::RunDir() / "irda" / "00000009" / "service").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  UniqueFd pc(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_EQ(::connect(pc.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::thread late([&pc] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string preamble = std::string("\0\x0b", 2) + "IrDA:IrCOMM";
    EXPECT_EQ(::send(pc.get(), preamble.data(), preamble.size(), MSG_NOSIGNAL), static_cast<ssize_t>(preamble.size()));
  });
  const auto accepted = device.Accept(kiv::clock::NowMs());
  late.join();
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->service, "IrDA:IrCOMM");
  EXPECT_FALSE(accepted->nineWire);
}

// Another program's enumeration under way gives "no device" (try again), a link that is down
// "query failed", in the enumeration and in both variants' discovery; up again, the terminal in
// range is found.
TEST_F(IrdaRange, AnEnumerationUnderWayOrALinkDownIsNoDevice) {
  struct Case {
    kiv::irda::LinkState state;
    int code;
  };
  DeviceInRange device(3, "HT-3");
  SingleDeviceIrda single(5);
  SeveralDeviceIrda several(15000, [](const std::string&) { return std::optional<int>(1); });
  const Case cases[] = {{kiv::irda::LinkState::Enumerating, kIrdaNoDevice}, {kiv::irda::LinkState::Down, kIrdaQueryFailed}};
  for (const Case& c : cases) {
    ASSERT_TRUE(kiv::irda::SetLinkState(c.state));
    std::vector<IrdaDevice> seen;
    EXPECT_EQ(EnumerateIrda(&seen), c.code);
    IrdaEndpoint endpoint;
    EXPECT_EQ(single.Discover(endpoint), c.code);
    EXPECT_EQ(several.Discover(endpoint), c.code);
  }
  ASSERT_TRUE(kiv::irda::SetLinkState(kiv::irda::LinkState::Up));
  IrdaEndpoint endpoint;
  EXPECT_EQ(single.Discover(endpoint), 1);
  EXPECT_EQ(several.Discover(endpoint), 1);
  EXPECT_EQ(endpoint.deviceName, "HT-3");
}

TEST_F(IrdaRange, TheSystemClassPicksTheServiceAndNineWireMode) {
  struct Case {
    std::string system;
    std::uint8_t hints1;
    std::string service;
    bool nineWire;
    bool slow;
  };
  const Case cases[] = {
      {"xp", 0x80, "LSAP-SEL3", true, false},
      {"2000", 0x84, "LSAP-SEL3", true, true},
      {"98", 0x80, "IrDA:IrCOMM", false, false},
      {"me", 0x80, "IrDA:IrCOMM", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.system);
    UseSystem(c.system);
    DeviceInRange device(0x01020304, "HT-1", c.hints1, 0x04);
    SingleDeviceIrda irda(OsClass());
    IrdaEndpoint endpoint;
    ASSERT_EQ(irda.Discover(endpoint), 1);
    EXPECT_EQ(endpoint.slow, c.slow);
    ASSERT_EQ(ConnectIrda(endpoint), 0);
    const auto accepted = device.Accept(kiv::clock::DeadlineAfter(5000));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->service, c.service);
    EXPECT_EQ(accepted->nineWire, c.nineWire);
  }
  // A device whose IAS answer is not an integer has no IrCOMM selector.
  DeviceInRange odd(0x0A, "HT-2", 0x80, 0x04, {"IrDA:IrCOMM", "IrDA:TinyTP:LsapSel", kiv::irda::IAS_ATTRIB_STR, "3"});
  kiv::irda::IasEntry none;
  none.className = "Other";
  DeviceInRange missing(0x0B, "HT-3", 0x80, 0x04, none);
  IrdaEndpoint endpoint;
  std::int32_t lsap = 0;
  EXPECT_EQ(QueryIrcommLsap({0, 0, 0, 0x0A}, &lsap), kIrdaNoDevice);
  EXPECT_EQ(QueryIrcommLsap({0, 0, 0, 0x0B}, &lsap), kIrdaNoDevice);
  EXPECT_EQ(QueryIrcommLsap({0, 0, 0, 0x0C}, &lsap), kIrdaQueryFailed);
}

TEST_F(IrdaRange, TheSecondDeviceIsChosenWhileTheFirstIsConnectedAndALeftOneIsHeld) {
  kiv::clock::UseVirtual(true);  // the hold time exactly
  DeviceInRange first(1, "HT-1"), second(2, "HT-2");
  SeveralDeviceIrda irda(15000, [](const std::string&) { return std::optional<int>(1); });
  IrdaEndpoint a, b, c;
  ASSERT_EQ(irda.Discover(a), 1);
  ASSERT_EQ(irda.Connect(a), 0);
  EXPECT_EQ(a.deviceName, "HT-1");
  ASSERT_EQ(irda.Discover(b), 1);
  ASSERT_EQ(irda.Connect(b), 0);
  EXPECT_EQ(b.deviceName, "HT-2");
  EXPECT_EQ(irda.Discover(c), kIrdaNoDevice);
  EXPECT_EQ(irda.Discover(c), kIrdaNoDevice);  // enumerates again: both still connected
  irda.Release(a, false);
  EXPECT_EQ(irda.Discover(c), kIrdaNoDevice);  // held for 15000 + 1000 ms
  win::Sleep(15500);
  EXPECT_EQ(irda.Discover(c), kIrdaNoDevice);
  win::Sleep(600);
  ASSERT_EQ(irda.Discover(c), 1);
  EXPECT_EQ(c.deviceName, "HT-1");
}

TEST_F(IrdaRange, NamesThatTheTableGivesATakenPortAreNotConnected) {
  DeviceInRange named(1, "HT-1"), other(2, "HT-2");
  std::array<std::string, kDeviceTableSize> table{};
  table[0] = "HT-1";
  IrdaPortRules rules;
  rules.table = &table;
  rules.tableGiven = true;
  rules.taken = [](int p) { return p == 1; };
  rules.opened = [](int) { return true; };
  SeveralDeviceIrda irda(15000, [rules](const std::string& name) { return ChooseIrdaPort(name, rules); });
  IrdaEndpoint e;
  ASSERT_EQ(irda.Discover(e), 1);
  EXPECT_EQ(e.deviceName, "HT-2");
  EXPECT_EQ(e.port, 2);
}

// The library with terminals in range: each is served on its port, and no more than MaxDevice
// at a time.
TEST_F(IrdaRange, SeveralTerminalsAreServedUpToMaxDevice) {
  params.inter_face = ZLY_IF_BSBB_IOBOX;
  kiv::clock::UseScaled(20);
  MakeFile("C/KIV/OUT/b.bin", "the same file for every terminal");
  struct Terminal {
    std::unique_ptr<DeviceInRange> device;
    termpeer::TerminalSimulator sim;
    std::unique_ptr<termpeer::TerminalLink> link;
  };
  std::vector<std::unique_ptr<Terminal>> terminals;
  for (std::uint32_t id = 1; id <= 3; ++id) {
    auto t = std::make_unique<Terminal>();
    t->device = std::make_unique<DeviceInRange>(id, "HT-" + std::to_string(id));
    t->sim.PlanLast(termpeer::Idle());
    terminals.push_back(std::move(t));
  }
  ASSERT_EQ(ZLYInit(&params, nullptr, 0, 0, nullptr, 2, 6000, 15000, 0, nullptr, 0), ZLY_RET_OK);
  for (std::uint32_t p = 1; p <= 3; ++p) ASSERT_EQ(ZLYOpen(p), ZLY_RET_OK);
  auto acceptAll = [&] {
    for (auto& t : terminals) {
      if (t->link) continue;
      if (auto a = t->device->Accept(kiv::clock::NowMs())) t->link = std::make_unique<termpeer::TerminalLink>(t->sim, std::move(a->stream));
    }
    return std::count_if(terminals.begin(), terminals.end(), [](auto& t) { return t->link != nullptr; });
  };
  ASSERT_TRUE(Await([&] { return acceptAll() == 2; }));
  ASSERT_TRUE(Await([&] { return Seen({ZLY_OPEN_END, 1}) && Seen({ZLY_OPEN_END, 2}); }));
  // The third waits while two are connected.
  Pump([&] { return acceptAll() == 3; }, 8000);
  EXPECT_EQ(acceptAll(), 2);
  ZlyDeviceInfo info{};
  ASSERT_EQ(ZLYGetDeviceInfo(1, &info), ZLY_RET_OK);
  EXPECT_EQ(info.if_status, kKindIrda);
  EXPECT_STREQ(info.device_name, "HT-1");
  events.clear();
  ASSERT_TRUE(Await([&] { return ZLYFileSend(1, 1, "C:\\KIV\\OUT\\b.bin", "\\T") == ZLY_RET_OK; }));
  ASSERT_TRUE(Await([&] { return Seen({ZLY_COMMAND_END, 1}); }));
  // The application closes the first port: its session ends, and the third terminal is
  // connected on the port left.
  ASSERT_EQ(ZLYClose(1), ZLY_RET_OK);
  ASSERT_TRUE(Await([&] { return Seen({ZLY_CLOSE_END, 1}); }));
  ASSERT_TRUE(Await([&] { return acceptAll() == 3; }));
  ASSERT_TRUE(Await([&] { return Seen({ZLY_OPEN_END, 3}); }));
  ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
  ASSERT_TRUE(Await([] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); }));
  for (auto& t : terminals) {
    t->link->Stop();
    t->link->Join();
  }
  const termpeer::TerminalFile* sent = terminals[0]->sim.files.Find("\\T\\b.bin");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(std::string(sent->content.begin(), sent->content.end()), "the same file for every terminal");
}

// Between sessions of the single-device loop the USB infrared adapter is disabled and enabled
// again when ChainReset asks for it; the journal shows it. The adapter is the device whose
// description the library's setting names.
TEST_F(IrdaRange, TheAdapterTheSettingNamesIsResetBetweenSessions) {
  struct Case {
    const char* what;
    std::u16string setting;  // empty: not set
    std::u16string description;
    bool reset;
  };
  // The setting, once made, stays: the case without it comes first.
  const Case cases[] = {
      {"the built-in adapter", u"", u"NELVO IRQuill USB Infrared", true},
      {"the adapter of the setting", u"Other IR Adapter", u"Other IR Adapter", true},
      {"another adapter than the setting's", u"Other IR Adapter", u"NELVO IRQuill USB Infrared", false},
  };
  kiv::clock::UseScaled(20);
  params.inter_face = ZLY_IF_BSBB_IOBOX;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(root_ / "dev/setup.log");
    kiv::devsetup::DeviceEntry adapter;
    adapter.instance = u"USB\\VID_0001&PID_0002\\5";
    adapter.classGuid = u"{6BDD1FC5-810F-11D0-BEC7-08002BE2092F}";
    adapter.description = c.description;
    ASSERT_TRUE(kiv::devsetup::AddDevice(adapter));
    if (!c.setting.empty()) SetLibraryValue(u"ZLYIrdaAdapter", c.setting);
    DeviceInRange device(7, "HT-7");
    termpeer::TerminalSimulator first, second;
    first.PlanLast(termpeer::EndFrame(0, 0));  // the terminal ends its session at once
    // The second holds its session until the library stops, so that no reset follows it while
    // the log is read, however slow this thread is.
    ASSERT_EQ(ZLYInit(&params, nullptr, 0, 0, nullptr, 1, 6000, 15000, 1, nullptr, 0), ZLY_RET_OK);
    ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
    // The terminal stays in range: the loop's next attempt, after the reset or the rest of
    // the session wait time, connects again.
    std::vector<std::unique_ptr<termpeer::TerminalLink>> links;
    for (termpeer::TerminalSimulator* sim : {&first, &second}) {
      ASSERT_TRUE(Await([&] {
        if (auto a = device.Accept(kiv::clock::NowMs())) {
          links.push_back(std::make_unique<termpeer::TerminalLink>(*sim, std::move(a->stream)));
        }
        return links.size() == static_cast<std::size_t>(sim == &first ? 1 : 2);
      }));
    }
    EXPECT_EQ(Content("dev/setup.log"),
              c.reset ? "USB\\VID_0001&PID_0002\\5 disabled\nUSB\\VID_0001&PID_0002\\5 enabled\n" : "");
    ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
    ASSERT_TRUE(Await([] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); }));
    for (auto& link : links) {
      link->Stop();
      link->Join();
    }
  }
}

}  // namespace
}  // namespace kiv::zly

namespace kiv::zly {
namespace {

struct StreamPair {
  StreamPair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    pc = UniqueFd(fds[0]);
    terminal = UniqueFd(fds[1]);
    // Small buffers: a terminal that reads nothing holds up a send within a few chunks.
    const int size = 4096;
    ::setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    ::setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  }
  UniqueFd pc, terminal;
};

// A Windows 98 send to a terminal that takes nothing more: each chunk's sender is given up after
// 120000 ms (or at the library's stop), woken and joined; the socket is closed and the send
// fails, and so does the next one, once.
TEST(IrdaWindows98, ABlockedSendIsGivenUpAtTheCutOffOrTheStop) {
  kiv::clock::UseScaled(100);
  const std::vector<std::uint8_t> bytes(256 * 1024, 0x5A);
  {
    StreamPair pair;
    IrdaTransport transport(std::move(pair.pc), {false, true, nullptr});
    const std::uint64_t start = kiv::clock::NowMs();
    EXPECT_EQ(transport.Send(bytes), kIrdaSocketFailed);
    EXPECT_GE(kiv::clock::NowMs() - start, kWin98SendCutOffMs);
    EXPECT_LT(transport.fd(), 0);  // closed
    const std::uint64_t again = kiv::clock::NowMs();
    EXPECT_EQ(transport.Send(std::span(bytes).first(10)), kIrdaSocketFailed);
    // At once, not after a cut-off of its own: half of one leaves 600 ms of real time for a
    // loaded machine.
    EXPECT_LT(kiv::clock::NowMs() - again, kWin98SendCutOffMs / 2);
  }
  // Ten times faster only: the stop comes a second after the send begins, with eleven seconds
  // of real time to spare before the cut-off however late the stopper's thread starts.
  kiv::clock::UseScaled(10);
  {
    StreamPair pair;
    ChangeSignal changed;
    Watched<bool> stop{changed, false};
    IrdaTransport transport(std::move(pair.pc), {false, true, &stop});
    // Read before the stopper starts: its 10000 ms must all lie inside the measured wait.
    const std::uint64_t start = kiv::clock::NowMs();
    std::thread library([&] {
      win::Sleep(10000);
      stop = true;
    });
    EXPECT_EQ(transport.Send(bytes), kIrdaSocketFailed);
    const std::uint64_t waited = kiv::clock::NowMs() - start;
    library.join();
    EXPECT_GE(waited, 10000u);
    EXPECT_LT(waited, kWin98SendCutOffMs);
  }
  kiv::clock::UseReal();
}

// Received bytes cost 50 ms a piece on Windows 98 only; every byte arrives either way.
TEST(IrdaWindows98, EachPieceReceivedIsFollowedByAPause) {
  kiv::clock::UseVirtual(true);
  kiv::clock::EnrollThisThread();
  for (const bool windows98 : {false, true}) {
    StreamPair pair;
    IrdaTransport transport(std::move(pair.pc), {false, windows98, nullptr});
    ASSERT_EQ(::send(pair.terminal.get(), "0123456789", 10, 0), 10);
    std::uint8_t got[10] = {};
    const std::uint64_t start = kiv::clock::NowMs();
    ASSERT_EQ(transport.Recv(got), 10);
    EXPECT_EQ(std::string(got, got + 10), "0123456789");
    EXPECT_EQ(kiv::clock::NowMs() - start, windows98 ? 50u : 0u);
    // A short send from the PC goes out on its sender and arrives whole.
    ASSERT_EQ(transport.Send(std::span(got, 10)), 10);
    char back[10] = {};
    ASSERT_EQ(::recv(pair.terminal.get(), back, 10, MSG_WAITALL), 10);
    EXPECT_EQ(std::string(back, back + 10), "0123456789");
  }
  kiv::clock::UseReal();
}

}  // namespace
}  // namespace kiv::zly
