// The USB transport and loop over a pty pair (socat) under the device names the machine's
// device-setup interface, the WCEUSBSH key and the SERIALCOMM values report; the terminal's
// end answers the PC's chunks. Real or scaled clock, as serial lines move bytes in real time.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../../../../platform/tests/pty_pair.h"
#include "kivzlynk/link_errors.h"
#include "library_fixture.h"
#include "os_helpers.h"
#include "platform/devices/device_setup.h"
#include "platform/devices/serial_ports.h"
#include "platform/registry/registry_key.h"
#include "terminal_usb.h"
#include "usb_transport.h"

namespace kiv::zly {
namespace {

using kiv::serial::PeerLine;

std::string AllByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

class UsbLine : public LinkLibrary {
 protected:
  void SetUp() override {
    LinkLibrary::SetUp();
    kiv::clock::UseReal();
    ResetUsbProcessMarks();
  }
  void TearDown() override {
    port_.reset();
    LinkLibrary::TearDown();
    line_.reset();
    ResetUsbProcessMarks();
  }
  // The machine (processor setting) and the USB device's name in the device map.
  void Plug(const std::string& processor, const std::string& name) {
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nprocessor=" + processor + "\n");
    // A line made again under the same name starts without the last line's links.
    std::filesystem::remove(root_ / ("peer-" + name));
    std::filesystem::remove(root_ / "dev" / name);
    line_ = std::make_unique<kiv::testing::PtyPair>(root_, name);
    ASSERT_TRUE(line_->ok());
    lineName_ = kiv::text::Utf8ToUtf16(name);
  }
  // The sync manager's driver with its first port in the device map, the library on it with
  // port 1 open, and the PC's end of the line ready (DTR up).
  void OpenCradle(std::uint32_t connectTimeout) {
    Plug("x86", "WCEUSBSH001");
    InstallWceUsbSh();
    params.inter_face = ZLY_IF_USB;
    ASSERT_EQ(ZLYInit(&params, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, connectTimeout), ZLY_RET_OK);
    ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
    ASSERT_TRUE(Pump([] { return kiv::serial::ReadLines(u"WCEUSBSH001").dtr; }));
  }
  static void InstallWceUsbSh() {
    ASSERT_TRUE(kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\WCEUSBSH"));
  }
  static void AddSerialComm(const std::u16string& name, const std::u16string& port) {
    const auto key = kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\SERIALCOMM");
    ASSERT_EQ(key.SetText(name.c_str(), port), win::ERROR_SUCCESS);
  }
  static void AddInterfaceDevice(const std::u16string& port) {
    kiv::devsetup::DeviceEntry d;
    d.instance = u"USB\\VID_1A2B&PID_0C01\\1";
    d.classGuid = u"{4D36E978-E325-11CE-BFC1-08002BE10318}";
    d.interfaceGuid = kiv::text::Utf8ToUtf16(GuidText(DefaultUsbSettings().interfaceClass));
    d.description = u"Terminal USB";
    d.portName = port;
    ASSERT_TRUE(kiv::devsetup::AddDevice(d));
  }
  UsbPort& OpenPort() {
    port_ = std::make_unique<UsbPort>(DefaultUsbSettings());
    EXPECT_EQ(port_->Open(), 1);
    return *port_;
  }
  // Reads what the PC wrote (n bytes) at the terminal's end.
  std::string FromPc(std::size_t n) { return line_->Receive(n); }

  std::unique_ptr<kiv::testing::PtyPair> line_;
  std::u16string lineName_;
  std::unique_ptr<UsbPort> port_;
};

TEST_F(UsbLine, EachWayFindsTheTerminalsDeviceAndNothingOutsideTheDeviceMapOpens) {
  struct Case {
    const char* what;
    std::string processor;
    std::string device;  // the name the line is bound to
    int setup;           // 0 interface, 1 WCEUSBSH, 2 SERIALCOMM, 3 SERIALCOMM naming a path, 4 nothing
    int opened;
    std::u16string path;
  };
  const Case cases[] = {
      {"64-bit without the interface", "amd64", "WCEUSBSH001", 1, kUsbNoPath, u""},
      {"64-bit: the device interface", "amd64", "KIVUSB1", 0, 1, u"\\\\.\\KIVUSB1"},
      {"32-bit process on 64-bit", "wow64", "KIVUSB1", 0, 1, u"\\\\.\\KIVUSB1"},
      {"sync manager's driver", "x86", "WCEUSBSH003", 1, 1, u"\\\\.\\wceusbsh003"},
      {"COM port of the hardware id", "x86", "COM5", 2, 1, u"\\\\.\\COM5"},
      {"SERIALCOMM data that is a path", "x86", "COM5", 3, 0, u""},
      {"no way at all", "x86", "COM5", 4, 0, u""},
  };
  kiv::clock::UseScaled(100);  // the SERIALCOMM way's 3000 ms before its one re-open
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line_.reset();
    std::filesystem::remove_all(root_ / "dev");
    Plug(c.processor, c.device);
    if (c.setup == 0) AddInterfaceDevice(u"KIVUSB1");
    if (c.setup == 1) InstallWceUsbSh();
    if (c.setup == 2) AddSerialComm(u"\\Device\\UsbSer_vid_1a2b&pid_0c01_0", u"COM5");
    if (c.setup == 3) AddSerialComm(u"\\Device\\UsbSer_vid_1a2b&pid_0c01_0", u"..\\..\\COM5");
    AddSerialComm(u"\\Device\\Serial0", u"COM1");  // another driver's port is never taken
    UsbPort port(DefaultUsbSettings());
    EXPECT_EQ(port.Open(), c.opened);
    EXPECT_EQ(port.Path(), c.opened == 1 ? c.path : port.Path());
    port.Cleanup();
    ResetUsbProcessMarks();
    win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\SERIALCOMM");
    win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\WCEUSBSH");
  }
}

TEST_F(UsbLine, TheInputQueueTellsWhetherATerminalAsksForASession) {
  struct Case {
    std::size_t queued;
    bool dsr;
    int listened;
    const char* label;
  };
  const Case cases[] = {
      {60, true, 1, "usb_listen[5:Status.AmountInInQueue == 60]"},
      {30, true, 1, "usb_listen[4:(Status.AmountInInQueue == 30) || (Status.AmountInInQueue == 94)]"},
      {94, false, 1, "usb_listen[4:(Status.AmountInInQueue == 30) || (Status.AmountInInQueue == 94)]"},
      {9, true, kNotOffered, "usb_listen[6:Status.AmountInInQueue == 9]"},
      {12, true, 0, "usb_listen[8:else]"},
      {12, false, kNotOffered, "usb_listen[7:!GNRequestsUsb]"},
  };
  Plug("x86", "WCEUSBSH001");
  InstallWceUsbSh();
  MakeDir("C/Temp/KivStacklog");  // the trace is on
  UsbPort& port = OpenPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queued);
    kiv::serial::SetPeerLine(lineName_, PeerLine::Dsr, c.dsr);
    line_->Send(std::string(c.queued, 'q'));
    win::Sleep(200);  // the bytes cross the pty pair and the watcher follows DSR (every 100 ms)
    EXPECT_EQ(port.Listen(), c.listened);
    kiv::serial::SetPeerLine(lineName_, PeerLine::Dsr, true);
    win::Sleep(200);
    std::uint8_t drain[128];
    ASSERT_EQ(port.Receive(std::span(drain, c.queued), true), static_cast<int>(c.queued));
  }
  // Every end line of usb_listen names its case in the thread's trace file.
  std::string trace;
  for (const auto& e : std::filesystem::directory_iterator(root_ / "C" / "Temp")) {
    if (e.path().extension() == ".log") trace += Content(std::filesystem::relative(e.path(), root_).string());
  }
  for (const Case& c : cases) EXPECT_NE(trace.find(std::string("End   ") + c.label + "() = "), std::string::npos) << c.label;
  EXPECT_NE(trace.find("Status.AmountInInQueue"), std::string::npos);
}

TEST_F(UsbLine, ChunksAreAnsweredAndWhatTheTerminalDidNotTakeGoesAgain) {
  struct Case {
    const char* what;
    int answer;              // after the first chunk: 'R', 'M' with `notTaken`, or 0 for none
    std::uint16_t notTaken;
    int result;
    std::size_t secondChunk;  // 0: no second chunk
  };
  const Case cases[] = {
      {"all taken", 'R', 0, 5000, 904},
      {"100 bytes not taken", 'M', 100, 5000, 1004},
      {"0x0190 not taken", 'M', 0x0190, 5000, 1304},
      {"a count past the chunk", 'M', 4097, kSerialPortError, 0},
  };
  Plug("x86", "WCEUSBSH001");
  InstallWceUsbSh();
  std::string bytes(5000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsbPort& port = OpenPort();
    int result = 0;
    std::thread pc([&] {
      result = port.Send(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    });
    EXPECT_EQ(FromPc(4096), bytes.substr(0, 4096));
    if (c.answer == 'R') {
      line_->Send("xR");  // a stray byte before the answer is passed over
    } else {
      line_->Send("M");
      EXPECT_EQ(FromPc(1), "0");
      line_->Send(std::string{static_cast<char>(c.notTaken & 0xFF), static_cast<char>(c.notTaken >> 8)});
    }
    if (c.secondChunk != 0) {
      EXPECT_EQ(FromPc(c.secondChunk), bytes.substr(5000 - c.secondChunk));
      line_->Send("R");
    }
    pc.join();
    EXPECT_EQ(result, c.result);
    port_.reset();
  }
}

TEST_F(UsbLine, AChunkNobodyAnswersIsATimeoutAndADroppedLineEndsTransfers) {
  Plug("x86", "WCEUSBSH001");
  InstallWceUsbSh();
  kiv::clock::UseScaled(100);  // the 10000 ms answer wait and the 5000 ms accept wait
  UsbPort& port = OpenPort();
  const std::uint8_t bytes[3] = {1, 2, 3};
  EXPECT_EQ(port.Send(bytes), kSerialTimeout);
  EXPECT_EQ(FromPc(3), std::string("\1\2\3"));
  std::uint8_t buffer[16];
  EXPECT_EQ(port.Poll(std::span(buffer, 11)), kSerialBadArgument);
  line_->Send("ab");
  EXPECT_EQ(port.Receive(std::span(buffer, 4), true), kSerialTimeout);  // never a part
  kiv::serial::SetPeerLine(lineName_, PeerLine::Dsr, false);
  for (int i = 0; i < 2000 && port.Dsr(); ++i) win::Sleep(1);
  EXPECT_EQ(port.Send(bytes), kSerialDsrLost);
  EXPECT_EQ(port.Receive(std::span(buffer, 4), false), kSerialDsrLost);
  const std::uint64_t start = kiv::clock::NowMs();
  EXPECT_EQ(port.Accept(), 2);  // goes on without DSR after 5000 ms, on the session's entry
  EXPECT_GE(kiv::clock::NowMs() - start, 5000u);
  // The connection table as RS-232C's: a third open or accept finds no entry; the session's
  // disconnect frees its entry.
  EXPECT_EQ(port.Open(), kSerialNoFreeEntry);
  EXPECT_EQ(port.Accept(), kSerialNoFreeEntry);
  EXPECT_EQ(port.Disconnect(2, 0), 1);
  EXPECT_EQ(port.Disconnect(2, 0), kSerialEntryNotUsed);
  EXPECT_EQ(port.Accept(), 2);
}

// The library over USB: a terminal in the cradle asks for a session with its opening, the
// application's transfers run over the chunk handshake, and every byte value arrives whole.
TEST_F(UsbLine, ATerminalInTheCradleIsServedOverTheLibrary) {
  Plug("x86", "WCEUSBSH001");
  InstallWceUsbSh();
  params.inter_face = ZLY_IF_USB;
  std::string big;
  for (int i = 0; i < 40; ++i) big += AllByteValues();  // 10240 bytes: several data frames
  MakeFile("C/KIV/OUT/b.bin", big);
  ASSERT_EQ(ZLYInit(&params, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 30), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  ASSERT_TRUE(Pump([] { return kiv::serial::ReadLines(u"WCEUSBSH001").dtr; }));
  termpeer::TerminalSimulator sim;
  const std::string upload = AllByteValues();
  sim.PlanFrame(termpeer::UsbOpening());
  sim.PlanFiles({{"C:\\KIV\\IN\\a.txt", termpeer::Bytes(upload.begin(), upload.end()), {1, 1, 2024}, {}, 0}}, false);
  sim.PlanLast(termpeer::Idle());
  termpeer::UsbTerminalEnd end(UniqueFd(::fcntl(line_->peer(), F_DUPFD_CLOEXEC, 0)));
  end.AnswerMore(3, 500);
  {
    termpeer::TerminalLink link(sim, end.TakeSimulatorEnd());
    ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 1}); }));
    ASSERT_TRUE(Pump([&] { return ZLYFileSend(1, 1, "C:\\KIV\\OUT\\b.bin", "\\T") == ZLY_RET_OK; }));
    ASSERT_TRUE(Pump([&] {
      ZlyStatusRecord status{};
      return ZLYReadStatus(1, &status) == ZLY_RET_OK && status.function == ZLY_FILESEND_EXEC &&
             status.status == ZLY_STS_END;
    }));
    ASSERT_TRUE(Pump([&] { return ZLYEndSession(1, nullptr) == ZLY_RET_OK; }));
    ASSERT_TRUE(Pump([&] { return link.PcEnded(); }));
    kiv::serial::SetPeerLine(u"WCEUSBSH001", PeerLine::Dsr, false);
    ASSERT_TRUE(Pump([] { return !Library::Get().Port(1).state.connected.load(); }));
    link.Stop();
    link.Join();
  }
  EXPECT_EQ(Content("C/KIV/IN/a.txt"), upload);
  const termpeer::TerminalFile* sent = sim.files.Find("\\T\\b.bin");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(std::string(sent->content.begin(), sent->content.end()), big);
  EXPECT_FALSE(Seen({ZLY_COMMAND_ERROR, 1}));
  // No chunk is larger than the driver's write size.
  for (std::size_t chunk : end.Chunks()) EXPECT_LE(chunk, 4096u);
}

// Sessions of one pass on the device count up: each terminal in the cradle sees its session's
// number in the PC's identification.
TEST_F(UsbLine, SessionsOnTheOpenDeviceCarryNumbersThatCountUp) {
  OpenCradle(30);
  HoldOpensAfterEachEnd(u"WCEUSBSH001");
  std::vector<std::optional<std::uint16_t>> numbers;
  for (int round = 1; round <= 3; ++round) {
    ASSERT_TRUE(ReadyForNextTerminal(u"WCEUSBSH001"));
    termpeer::UsbTerminalEnd end(UniqueFd(::fcntl(line_->peer(), F_DUPFD_CLOEXEC, 0)));
    numbers.push_back(SessionTheTerminalEnds(end.TakeSimulatorEnd()));
  }
  EXPECT_EQ(numbers, (std::vector<std::optional<std::uint16_t>>{0, 1, 2}));
}

// ZLYClose of the USB port while the loop waits for a terminal keeps the device open and waiting;
// ZLYDeInit ends the pass and lets the device go.
TEST_F(UsbLine, ClosingThePortKeepsWaitingAndDeInitLetsTheDeviceGo) {
  OpenCradle(0);
  ASSERT_EQ(ZLYClose(1), ZLY_RET_OK);
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_CLOSE_END, 1}); }));
  win::Sleep(1500);
  EXPECT_TRUE(kiv::serial::ReadLines(u"WCEUSBSH001").dtr);  // never closed and opened again
  // Opened again, the same waiting port serves the next terminal.
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  termpeer::TerminalSimulator sim;
  sim.PlanFrame(termpeer::UsbOpening());
  sim.PlanLast(termpeer::Idle());
  termpeer::UsbTerminalEnd end(UniqueFd(::fcntl(line_->peer(), F_DUPFD_CLOEXEC, 0)));
  termpeer::TerminalLink link(sim, end.TakeSimulatorEnd());
  ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 1}); }));
  ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
  ASSERT_TRUE(Pump([] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); }));
  EXPECT_FALSE(kiv::serial::ReadLines(u"WCEUSBSH001").dtr);
  link.Stop();
  link.Join();
}

}  // namespace
}  // namespace kiv::zly
