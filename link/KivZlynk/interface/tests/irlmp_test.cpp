// The IrLMP transport of Windows NT 4.0 over the irda32 stand-in and the machine's infrared
// family: a terminal in range is served by the library, and a frame that holds only IrCOMM's
// control-length byte is a lost connection.
#include <gtest/gtest.h>

#include "irlmp_transport.h"
#include "library_fixture.h"
#include "platform/devices/irda.h"
#include "terminal_irlmp.h"

namespace kiv::zly {
namespace {

using kiv::irda::DeviceInRange;

class IrlmpRange : public LinkLibrary {
 protected:
  void SetUp() override {
    LinkLibrary::SetUp();
    kiv::clock::UseScaled(20);
    UseWithIni("[machine]\nkind=PC\ncodepage=932\nsystem=nt4\n");
  }
};

TEST_F(IrlmpRange, AFrameOfOnlyItsControlByteIsALostConnection) {
  DeviceInRange device(0x21, "HT-NT");
  IrlmpTransport irlmp;
  ASSERT_EQ(irlmp.Init(), 0);
  ASSERT_EQ(irlmp.Open(), 0);
  ASSERT_EQ(irlmp.Discover(), 1);
  EXPECT_EQ(irlmp.DeviceName(), "HT-NT");
  ASSERT_EQ(irlmp.Connect(), 0);
  auto accepted = device.Accept(kiv::clock::DeadlineAfter(5000));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->service, "IrLMP:LSAP-SEL3");
  termpeer::IrlmpTerminalEnd end(std::move(accepted->stream));
  auto stream = end.TakeSimulatorEnd();
  // Bytes both ways behind the control-length byte.
  const std::uint8_t hello[] = {'h', 'i'};
  ASSERT_EQ(irlmp.Send(hello), 2);
  std::uint8_t got[2] = {};
  ASSERT_EQ(::recv(stream.get(), got, 2, MSG_WAITALL), 2);
  EXPECT_EQ(std::string(got, got + 2), "hi");
  ASSERT_EQ(::send(stream.get(), "abc", 3, 0), 3);
  std::uint8_t three[3] = {};
  ASSERT_EQ(irlmp.Recv(three), 3);
  EXPECT_EQ(std::string(three, three + 3), "abc");
  EXPECT_EQ(irlmp.Peek(three), 0);
  end.SendControlOnly();
  EXPECT_EQ(irlmp.Recv(three), kIrlmpLost);
  irlmp.Disconnect();
}

// Hostile devices in range: a name of 22 bytes without its NUL is kept to its first 20
// characters; an IAS answer that is not an integer gives no selector, so nothing is connected.
TEST_F(IrlmpRange, ANameWithoutItsNulIsCutAndANonIntegerIasAnswerConnectsNothing) {
  {
    DeviceInRange device(0x23, std::string(22, 'N'));
    IrlmpTransport irlmp;
    ASSERT_EQ(irlmp.Init(), 0);
    ASSERT_EQ(irlmp.Open(), 0);
    ASSERT_EQ(irlmp.Discover(), 1);
    EXPECT_EQ(irlmp.DeviceName(), std::string(20, 'N'));
    ASSERT_EQ(irlmp.Connect(), 0);
    EXPECT_TRUE(device.Accept(kiv::clock::DeadlineAfter(5000)));
    irlmp.Cleanup();
  }
  struct Answer {
    const char* what;
    kiv::irda::IasEntry ias;
  };
  kiv::irda::IasEntry text, otherClass;
  text.type = kiv::irda::IAS_ATTRIB_STR;
  otherClass.className = "Other";
  for (const Answer& a : {Answer{"a text", text}, Answer{"no IrCOMM entry", otherClass}}) {
    SCOPED_TRACE(a.what);
    DeviceInRange device(0x24, "HT-ODD", 0x80, 0x04, a.ias);
    IrlmpTransport irlmp;
    ASSERT_EQ(irlmp.Init(), 0);
    ASSERT_EQ(irlmp.Open(), 0);
    ASSERT_EQ(irlmp.Discover(), 1);
    EXPECT_EQ(irlmp.Connect(), -9);
    EXPECT_FALSE(device.Accept(kiv::clock::NowMs()));
    irlmp.Cleanup();
  }
}

TEST_F(IrlmpRange, ATerminalInRangeIsServedOnPortOne) {
  params.inter_face = ZLY_IF_BSBB_IOBOX;
  MakeFile("C/KIV/OUT/b.bin", "sent over IrLMP");
  DeviceInRange device(0x22, "HT-NT");
  ASSERT_EQ(ZLYInit(&params, nullptr, 0, 0, nullptr, 2, 6000, 15000, 0, nullptr, 0), ZLY_RET_OK);
  ASSERT_EQ(ZLYOpen(1), ZLY_RET_OK);
  std::optional<DeviceInRange::Accepted> accepted;
  ASSERT_TRUE(Pump([&] { return (accepted = device.Accept(kiv::clock::NowMs())).has_value(); }));
  termpeer::IrlmpTerminalEnd end(std::move(accepted->stream));
  termpeer::TerminalSimulator sim;
  sim.PlanLast(termpeer::Idle());
  {
    termpeer::TerminalLink link(sim, end.TakeSimulatorEnd());
    ASSERT_TRUE(Pump([&] { return Seen({ZLY_OPEN_END, 1}); }));
    ZlyDeviceInfo info{};
    ASSERT_EQ(ZLYGetDeviceInfo(1, &info), ZLY_RET_OK);
    EXPECT_EQ(info.if_status, kKindIrda);
    EXPECT_STREQ(info.device_name, "HT-NT");
    events.clear();
    ASSERT_TRUE(Pump([&] { return ZLYFileSend(1, 1, "C:\\KIV\\OUT\\b.bin", "\\T") == ZLY_RET_OK; }));
    ASSERT_TRUE(Pump([&] { return Seen({ZLY_COMMAND_END, 1}); }));
    ASSERT_EQ(ZLYDeInit(), ZLY_RET_OK);
    ASSERT_TRUE(Pump([] { return !Library::Get().initialised.load() && !Library::Get().stopping.load(); }));
    link.Stop();
    link.Join();
  }
  const termpeer::TerminalFile* sent = sim.files.Find("\\T\\b.bin");
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(std::string(sent->content.begin(), sent->content.end()), "sent over IrLMP");
}

}  // namespace
}  // namespace kiv::zly
