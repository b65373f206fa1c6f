// Two application processes share the terminal's one Bluetooth library through the wrapper
// driver in the machine's device process.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/devices/device_manager.h"
#include "platform/registry/registry_key.h"
#include "programs.h"
#include "radio_machine.h"

namespace {

using radio::testing::Program;
using radio::testing::Start;
using namespace std::chrono_literals;

constexpr char kPrinter[] = "00:11:22:33:44:01";
constexpr char kPhone[] = "00:11:22:33:44:02";

class TwoClients : public radio::testing::RadioMachine {
 protected:
  void SetUp() override {
    RadioMachine::SetUp();
    kiv::clock::UseReal();
    // The programs and the device process they start run ten times faster.
    ::setenv("KIV_CLOCK", "scaled:10", 1);
    const auto driver = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"Drivers\\BuiltIn\\RWD");
    driver.SetText(u"Prefix", u"RWD");
    driver.SetText(u"Dll", u"RadioWrapperDriver.dll");
    driver.SetDword(u"Index", 1);
    driver.SetDword(u"MachineWide", 1);
    World(std::string("[device printer]\naddress=") + kPrinter + "\nname=Printer A\nclass=0x040680\n" +
          "services=1101:1,1105:2\nserialpeer=" + EchoLine("BTPRINTER") + "\n" + "[device phone]\naddress=" +
          kPhone + "\nname=Phone\nclass=0x5A020C\nservices=1116,1108:3\npandelayms=3000\n");
    MakeFile("device/Inbox/note.txt", "届け物");
  }
  void TearDown() override {
    ::unsetenv("KIV_CLOCK");
    EXPECT_TRUE(kiv::devices::StopDeviceProcess());
    RadioMachine::TearDown();
  }

  Program Client(const std::string& output, std::vector<std::string> steps) {
    steps.insert(steps.begin(), {"--root", root_.string()});
    return Start("kivradio", steps, root_ / output);
  }

  void ExpectGolden(const std::string& relative, const std::string& golden) {
    const std::string produced = Content(relative);
    const std::filesystem::path expected = std::filesystem::path(KIV_BLUETOOTH_GOLDEN) / golden;
    if (const char* renew = std::getenv("KIV_WRITE_GOLDEN")) std::ofstream(std::filesystem::path(renew) / golden) << produced;
    std::ifstream in(expected, std::ios::binary);
    EXPECT_EQ(produced, std::string(std::istreambuf_iterator<char>(in), {})) << golden;
  }
};

bool JournalHas(const std::string& line) {
  const auto journal = kiv::rtapi::Journal();
  return std::find(journal.begin(), journal.end(), line) != journal.end();
}

// The program sleeps in a wait (its request sent, its answer not yet come).
bool Sleeping(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S';
}

TEST_F(TwoClients, ShareOneLibraryThroughTheDeviceProcess) {
  const std::string printer = kPrinter, phone = kPhone;
  // A search before any device is registered fails: its line shows the code and nothing else.
  Program a = Client("a.out", {"init", "inquiry:20000", "devices:2", "search:Printer", "register:" + printer + ":Printer A",
                               "default:COM6:" + printer, "select:COM6", "serial:1:2000:1000", "send:hello",
                               "receive:5", "disconnect", "default:OBEX:" + printer, "select:OBEX",
                               "obex-folder:\\Inbox", "push:note.txt:1", "deinit", "mark:a-done"});
  // A second program asks while the first one's inquiry runs: its request waits its turn, and
  // the library is still the first one's (256).
  ASSERT_TRUE(radio::testing::Eventually([] { return JournalHas("rx_start_inquiry(0x9E8B33, 20000, 255)"); }));
  Program waiting = Client("b1.out", {"init", "status"});
  std::chrono::milliseconds took{};
  ASSERT_EQ(waiting.Wait(&took), 0);
  EXPECT_EQ(waiting.Lines(), (std::vector<std::string>{"init 256", "status 0 0"}));
  EXPECT_GE(took, 1000ms);  // the inquiry runs 2 s of host time

  Program b = Client("b2.out", {"wait:a-done", "init", "status", "register:" + phone + ":Phone",
                                "default:PAN1:" + phone, "select:PAN1", "pan-status:1", "pan:100", "pan:60000",
                                "connection", "pan-off", "default:HSAG:" + phone, "select:HSAG", "headset",
                                "await:80", "gain:5:6", "headset-off", "connection", "deinit", "deinit"});
  ASSERT_EQ(a.Wait(), 0);
  ASSERT_EQ(b.Wait(), 0);
  EXPECT_EQ(a.Lines(), (std::vector<std::string>{"init 0", "inquiry:20000 0 2",
                                                 "devices:2 0 00:11:22:33:44:01=Printer A 00:11:22:33:44:02=Phone",
                                                 "search:Printer " + std::to_string(radio::kNoDevice),
                                                 "register:" + printer + ":Printer A 0", "default:COM6:" + printer + " 0",
                                                 "select:COM6 0", "serial:1:2000:1000 0", "send:hello 0 5",
                                                 "receive:5 0 hello", "disconnect 0", "default:OBEX:" + printer + " 0",
                                                 "select:OBEX 0", "obex-folder:\\Inbox 0", "push:note.txt:1 0",
                                                 "deinit 0", "mark:a-done 0"}));
  EXPECT_EQ(b.Lines(), (std::vector<std::string>{"wait:a-done 0", "init 0", "status 0 1",
                                                 "register:" + phone + ":Phone 0", "default:PAN1:" + phone + " 0",
                                                 "select:PAN1 0", "pan-status:1 0", "pan:100 24", "pan:60000 0",
                                                 "connection 0 0x10", "pan-off 0", "default:HSAG:" + phone + " 0",
                                                 "select:HSAG 0", "headset 0", "await:80 0 0x80", "gain:5:6 0 5 6",
                                                 "headset-off 0", "connection 0 0x0", "deinit 0", "deinit 256"}));
  EXPECT_EQ(Content("rt_api/inbox/001122334401/note.txt"), "届け物");
  EXPECT_EQ(kiv::rtapi::StackStarts(), 1);

  // The library is still up in the device process: another instance beside it is refused.
  Program probe = Start("radiolib_orig_probe", {root_.string()}, root_ / "probe.out");
  ASSERT_EQ(probe.Wait(), 0);
  EXPECT_EQ(probe.Lines(), std::vector<std::string>{"257"});

  Program shutdown = Client("c.out", {"force-shutdown", "force-shutdown", "code:220002", "code:2200B4", "init"});
  ASSERT_EQ(shutdown.Wait(), 0);
  EXPECT_EQ(shutdown.Lines(), (std::vector<std::string>{"force-shutdown 0", "force-shutdown 256",
                                                        "code:220002 -1 failed", "code:2200B4 -1 failed", "init 0"}));
  EXPECT_EQ(kiv::rtapi::StackStarts(), 2);
  ExpectGolden("registry/HKEY_LOCAL_MACHINE.reg", "two_clients_HKEY_LOCAL_MACHINE.reg");
  ExpectGolden("registry/HKEY_CURRENT_USER.reg", "two_clients_HKEY_CURRENT_USER.reg");
}

// A program killed while its ConnectSerial waits: the device process finishes the call (the link
// is dropped when the wait runs out, or the port closed at the next start when the link came
// late) and serves the next program, which finds the port free.
TEST_F(TwoClients, AProgramKilledInConnectSerialLeavesNothingBehind) {
  struct Case {
    const char* what;
    const char* linkMs;  // how long the slow device takes to make its link
    const char* waitMs;  // how long the killed program's ConnectSerial waits
    bool dropped;
  };
  for (const Case& c : {Case{"the wait runs out", "600000", "20000", true},
                        Case{"the link comes after the program is gone", "10000", "60000", false}}) {
    SCOPED_TRACE(c.what);
    const std::string slow = "00:11:22:33:44:03";
    World("[device slow]\naddress=" + slow + "\nservices=1101:5\nserialconnectms=" + c.linkMs +
          "\nserialpeer=" + EchoLine(std::string("BTSLOW") + c.linkMs) + "\n[device printer]\naddress=" + kPrinter +
          "\nservices=1101:1\nserialpeer=" + EchoLine(std::string("BTPRINTER") + c.linkMs) + "\n");
    Program a = Client("a.out", {"init", "select:COM6:" + slow, std::string("serial:1:") + c.waitMs + ":100"});
    ASSERT_TRUE(radio::testing::Eventually([&] { return a.Lines().size() == 2 && Sleeping(a.pid); }));
    ASSERT_EQ(::kill(a.pid, SIGKILL), 0);
    a.Wait();

    // The library is still the killed program's (256) until a force shutdown; the next start
    // finds no port left open.
    const std::string device = c.dropped ? std::string(kPrinter) : slow;
    Program b = Client("b.out", {"init", "force-shutdown", "init", "select:COM6:" + device, "serial:1:60000:1000",
                                 "send:after", "receive:5", "disconnect", "deinit"});
    ASSERT_EQ(b.Wait(), 0);
    EXPECT_EQ(b.Lines(), (std::vector<std::string>{"init 256", "force-shutdown 0", "init 0", "select:COM6:" + device + " 0",
                                                   "serial:1:60000:1000 0", "send:after 0 5", "receive:5 0 after",
                                                   "disconnect 0", "deinit 0"}));
    EXPECT_EQ(JournalHas("RT_DropBtConnection(Bluetooth Serial Port, 0)"), c.dropped);
    ASSERT_TRUE(kiv::devices::StopDeviceProcess());
    std::filesystem::remove(root_ / "rt_api" / "journal.log");
  }
}

}  // namespace
