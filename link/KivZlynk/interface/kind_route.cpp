#include "kind_route.h"

#include <algorithm>

#include "kivzlynk/link_errors.h"
#include "library.h"

namespace kiv::zly {
namespace {

constexpr std::array<int, 4> kTransportKinds{kKindSerial, kKindTcp, kKindIrda, kKindUsb};

}  // namespace

int KindRoute::Refusal() const {
  const int kind = portKind_.load();
  if (kind == kind_) return 0;
  return std::find(kTransportKinds.begin(), kTransportKinds.end(), kind) == kTransportKinds.end() ? kNotOffered
                                                                                                   : kUnknownHandle;
}

int KindRoute::Recv(std::span<std::uint8_t> dst) {
  if (const int r = Refusal(); r != 0) return r;
  return own_.Recv(dst);
}

int KindRoute::RecvShort(std::span<std::uint8_t> dst) {
  if (const int r = Refusal(); r != 0) return r;
  return own_.RecvShort(dst);
}

int KindRoute::Send(std::span<const std::uint8_t> bytes) {
  if (const int r = Refusal(); r != 0) return r;
  return own_.Send(bytes);
}

int KindRoute::Peek(std::span<std::uint8_t> dst) {
  if (const int r = Refusal(); r != 0) return r;
  return own_.Peek(dst);
}

int RunSession(Library& lib, int p, int kind, Session& session, Transport& transport) {
  if (lib.stopping.load()) return kBreakKeyInterrupt;
  if (lib.interfaceType != ZLY_IF_ALL) return session.Run(transport);
  KindRoute route(lib.Port(p).kind, kind, transport);
  return session.Run(route);
}

}  // namespace kiv::zly
