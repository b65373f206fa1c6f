// Every interface at once: a connection's data operations follow its port's kind. The
// connection's own transport serves them only while the port holds that transport's kind; a
// port without a connection (255) or of a kind no transport has refuses them with -30.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <string>

#include "kind_route.h"
#include "kivzlynk/link_errors.h"
#include "kivzlynk/session.h"
#include "library.h"

namespace kiv::zly {
namespace {

// A transport that answers every operation with the length asked and counts what reached it.
class Answering : public Transport {
 public:
  int Recv(std::span<std::uint8_t> dst) override { return Reached(dst.size()); }
  int RecvShort(std::span<std::uint8_t> dst) override { return Reached(dst.size()); }
  int Send(std::span<const std::uint8_t> bytes) override { return Reached(bytes.size()); }
  int Peek(std::span<std::uint8_t> dst) override { return Reached(dst.size()); }
  int reached = 0;

 private:
  int Reached(std::size_t n) {
    ++reached;
    return static_cast<int>(n);
  }
};

TEST(KindRoute, EachDataOperationGoesByThePortsKindAtItsCall) {
  constexpr std::array<int, 4> kConnections{kKindSerial, kKindTcp, kKindIrda, kKindUsb};
  struct PortKind {
    int kind;
    const char* what;
  };
  constexpr PortKind kPortKinds[] = {{kKindSerial, "RS-232C"}, {kKindTcp, "TCP"},  {kKindIrda, "IrDA"},
                                     {kKindUsb, "USB"},        {1, "unused 1"},    {5, "unknown 5"},
                                     {6, "unknown 6"},         {254, "unknown 254"}, {kKindNone, "no connection"}};
  std::uint8_t buffer[7] = {};
  for (const int own : kConnections) {
    for (const PortKind& pk : kPortKinds) {
      SCOPED_TRACE("connection of kind " + std::to_string(own) + " on a port of kind " + pk.what);
      std::atomic<int> portKind{pk.kind};
      Answering transport;
      KindRoute route(portKind, own, transport);
      const bool known = pk.kind == kKindSerial || pk.kind == kKindTcp || pk.kind == kKindIrda || pk.kind == kKindUsb;
      const int expected = pk.kind == own ? 7 : known ? kUnknownHandle : kNotOffered;
      EXPECT_EQ(route.Send(buffer), expected);
      EXPECT_EQ(route.Recv(buffer), expected);
      EXPECT_EQ(route.RecvShort(buffer), expected);
      EXPECT_EQ(route.Peek(buffer), expected);
      EXPECT_EQ(transport.reached, pk.kind == own ? 4 : 0);  // a refused call never reaches the line
    }
  }
}

TEST(KindRoute, APortThatLosesItsKindMidSessionRefusesTheNextCall) {
  std::atomic<int> portKind{kKindTcp};
  Answering transport;
  KindRoute route(portKind, kKindTcp, transport);
  const std::uint8_t frame[5] = {1, 'S', 't', 0, 0};
  EXPECT_EQ(route.Send(frame), 5);
  portKind = kKindNone;  // the connection manager's teardown
  EXPECT_EQ(route.Send(frame), kNotOffered);
  portKind = kKindTcp;  // bound again
  EXPECT_EQ(route.Send(frame), 5);
}

// A session whose port has no connection moves no byte: it ends as a communication failure.
TEST(KindRoute, ASessionOnAPortWithoutAConnectionEndsAsACommunicationFailure) {
  std::atomic<int> portKind{kKindNone};
  Answering transport;
  KindRoute route(portKind, kKindUsb, transport);
  PortState port{2};
  port.connected = true;
  LinkSettings settings;
  settings.workPath = "C:\\KIV\\";
  Session session(settings, port);
  EXPECT_EQ(session.Run(route), kCommunicationError);
  EXPECT_EQ(transport.reached, 0);
}

}  // namespace
}  // namespace kiv::zly
