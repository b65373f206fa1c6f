// Every interface at once: RS-232C on port 1, USB on port 2, IrDA on port 3 and TCP from port
// 4, each terminal bound to its transport's port and kind and served through it.
#include <gtest/gtest.h>

#include <fcntl.h>

#include "../../../../platform/tests/pty_pair.h"
#include "library_fixture.h"
#include "platform/devices/irda.h"
#include "platform/devices/serial_ports.h"
#include "platform/registry/registry_key.h"
#include "terminal_usb.h"
#include "usb_transport.h"

namespace kiv::zly {
namespace {

using kiv::serial::PeerLine;

class AllInterfaces : public LinkLibrary {
 protected:
  void SetUp() override {
    LinkLibrary::SetUp();
    kiv::clock::UseReal();
    ResetUsbProcessMarks();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    serial_ = std::make_unique<kiv::testing::PtyPair>(root_, "COM1");
    usb_ = std::make_unique<kiv::testing::PtyPair>(root_, "WCEUSBSH001");
    ASSERT_TRUE(serial_->ok() && usb_->ok());
    ASSERT_TRUE(kiv::registry::OwnedKey::Create(win::HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\WCEUSBSH"));
  }
  void TearDown() override {
    LinkLibrary::TearDown();
    serial_.reset();
    usb_.reset();
    ResetUsbProcessMarks();
  }
  static UniqueFd Dup(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

  std::unique_ptr<kiv::testing::PtyPair> serial_, usb_;
};

TEST_F(AllInterfaces, EachTransportServesItsTerminalOnItsPort) {
  params.inter_face = ZLY_IF_ALL;
  tcpPort = kiv::testing::FreeLoopbackPort();
  const ZlyRs232cParams rs232c{1, 9, 0, 0, 3};
  ASSERT_EQ(ZLYInit(&params, &rs232c, 4, static_cast<std::uint32_t>(tcpPort), nullptr, 1, 6000, 15000, 0, nullptr, 0),
            ZLY_RET_OK);
  for (std::uint32_t p = 1; p <= 4; ++p) ASSERT_EQ(ZLYOpen(p), ZLY_RET_OK);

  termpeer::TerminalSimulator serialSim, usbSim, irdaSim, tcpSim;
  for (auto* sim : {&serialSim, &irdaSim, &tcpSim}) sim->PlanLast(termpeer::Idle());
  usbSim.PlanFrame(termpeer::UsbOpening());
  usbSim.PlanLast(termpeer::Idle());

  kiv::serial::SetPeerLine(u"COM1", PeerLine::Dsr, true);
  kiv::serial::SetPeerLine(u"WCEUSBSH001", PeerLine::Dsr, true);
  ASSERT_TRUE(Pump([] { return kiv::serial::ReadLines(u"COM1").dtr && kiv::serial::ReadLines(u"WCEUSBSH001").dtr; }));
  termpeer::TerminalLink serialLink(serialSim, Dup(serial_->peer()));
  termpeer::UsbTerminalEnd usbEnd(Dup(usb_->peer()));
  termpeer::TerminalLink usbLink(usbSim, usbEnd.TakeSimulatorEnd());
  kiv::irda::DeviceInRange device(0x11, "HT-IR");
  std::unique_ptr<termpeer::TerminalLink> irdaLink;
  ASSERT_TRUE(Pump([&] {
    if (auto a = device.Accept(kiv::clock::NowMs())) irdaLink = std::make_unique<termpeer::TerminalLink>(irdaSim, std::move(a->stream));
    return irdaLink != nullptr;
  }));
  termpeer::TerminalLink tcpLink(tcpSim, Dial());

  struct Expected {
    int port;
    int kind;
  };
  for (const Expected e : {Expected{1, kKindSerial}, Expected{2, kKindUsb}, Expected{3, kKindIrda}, Expected{4, kKindTcp}}) {
    SCOPED_TRACE(e.port);
    ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, e.port}); }));
    ZlyDeviceInfo info{};
    ASSERT_EQ(ZLYGetDeviceInfo(static_cast<std::uint32_t>(e.port), &info), ZLY_RET_OK);
    EXPECT_EQ(info.if_status, e.kind);
  }
  // A port no terminal holds has no transport: nothing can be asked of it.
  ZlyDeviceInfo none{};
  EXPECT_EQ(ZLYGetDeviceInfo(5, &none), ZLY_RET_NG);

  // Each terminal is sent a file over its own transport, found through its port's kind.
  MakeFile("C/KIV/OUT/each.bin", "to every terminal");
  for (std::uint32_t p = 1; p <= 4; ++p)
    ASSERT_TRUE(Pump([&] { return ZLYFileSend(p, 1, "C:\\KIV\\OUT\\each.bin", "\\T") == ZLY_RET_OK; })) << p;
  for (int p = 1; p <= 4; ++p) ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_END, p}); })) << p;
  for (int p = 1; p <= 4; ++p) EXPECT_FALSE(Seen({ZLY_COMMAND_ERROR, p})) << p;

  ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
  ASSERT_TRUE(Pump([] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); }));
  for (auto* link : {&serialLink, &usbLink, irdaLink.get(), &tcpLink}) {
    link->Stop();
    link->Join();
  }
  for (const auto* sim : {&serialSim, &usbSim, &irdaSim, &tcpSim}) {
    const termpeer::TerminalFile* sent = sim->files.Find("\\T\\each.bin");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(std::string(sent->content.begin(), sent->content.end()), "to every terminal");
  }
}

}  // namespace
}  // namespace kiv::zly
