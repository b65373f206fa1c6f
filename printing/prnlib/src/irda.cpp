// IrDA: an IrCOMM stream through the machine's infrared socket family. The open waits (a second
// at a time, up to the open time-out) for a device to come into range, takes the first device
// found, asks its IAS for the IrCOMM service's LSAP selector and connects to "LSAP-SEL<n>".
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/clock/clock.h"
#include "platform/devices/irda.h"
#include "socket_transfer.h"
#include "trace.h"
#include "transports.h"

namespace prnlib {
namespace {

constexpr std::uint32_t kOpenOp = trace::kIrdaBase + trace::kOpenLink;
constexpr std::uint64_t kMsPerSecond = 1000;
constexpr std::size_t kListedDevices = 8;
// The link's largest send unit: the infrared family here has no frames of its own, so the
// transport takes the IrLAP data size of a 115 kbit/s link.
constexpr int kSendUnit = 2048;

SocketTransfer Transfer(const State& state) {
  return {state.irdaSocket.get(), state.irdaSendUnit, state.tuning.retryIR, state.tuning.intervalIR,
          static_cast<std::uint64_t>(state.irda.receiveTimeout) * kMsPerSecond, trace::kIrdaBase};
}

}  // namespace

int IrdaOpen(State& state) {
  trace::Write(kOpenOp, 1, 0, static_cast<std::uint32_t>(state.irda.openTimeout));
  if (state.irdaSocket) return SocketFailed(kOpenOp, 2, state.irdaSocket.get(), 0);
  const std::uint64_t start = kiv::clock::NowMs();
  std::array<std::uint8_t, kiv::irda::kDeviceListHeader + kListedDevices * sizeof(kiv::irda::IRDA_DEVICE_INFO)> list{};
  for (;;) {
    if (kiv::clock::NowMs() - start > static_cast<std::uint64_t>(state.irda.openTimeout) * kMsPerSecond)
      return SocketFailed(kOpenOp, 3, -1, kiv::irda::WSAEHOSTUNREACH);
    win::Sleep(1000);
    std::size_t length = 0;
    std::uint32_t devices = 0;
    if (kiv::irda::EnumerateDevices(list, &length) == 0 && length >= kiv::irda::kDeviceListHeader)
      std::memcpy(&devices, list.data(), sizeof devices);
    if (devices >= 1) break;
  }
  // The first device found is the printer: a terminal points its port at one printer.
  kiv::irda::IRDA_DEVICE_INFO device;
  std::memcpy(&device, list.data() + kiv::irda::kDeviceListHeader, sizeof device);
  kiv::irda::IAS_QUERY query{};
  std::memcpy(query.irdaDeviceID, device.irdaDeviceID, sizeof query.irdaDeviceID);
  std::strcpy(query.irdaClassName, "IrDA:IrCOMM");
  std::strcpy(query.irdaAttribName, "IrDA:TinyTP:LsapSel");
  if (const int error = kiv::irda::QueryIas(&query)) return SocketFailed(kOpenOp, 4, -1, error);
  if (query.irdaAttribType != kiv::irda::IAS_ATTRIB_INT) return SocketFailed(kOpenOp, 5, -1, 0);
  const std::string service = "LSAP-SEL" + std::to_string(query.irdaAttribute.irdaAttribInt);
  int error = 0;
  kiv::UniqueFd fd = kiv::irda::Connect(device.irdaDeviceID, service, /*nineWire=*/true, &error);
  if (!fd) return SocketFailed(kOpenOp, 6, -1, error);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) return SocketFailed(kOpenOp, 7, fd.get(), errno);
  state.irdaSendUnit = state.tuning.packSizeIR != 0 && state.tuning.packSizeIR < static_cast<win::DWORD>(kSendUnit)
                           ? static_cast<int>(state.tuning.packSizeIR)
                           : kSendUnit;
  trace::Write(kOpenOp, 8, static_cast<std::uint32_t>(fd.get()), static_cast<std::uint32_t>(state.irdaSendUnit), kPrnOk);
  state.irdaSocket = std::move(fd);
  return kPrnOk;
}

void IrdaClose(State& state) { state.irdaSocket.reset(); }

int IrdaSend(State& state, const win::BYTE* bytes, int count, int* sent) {
  return SocketSend(state, Transfer(state), bytes, count, sent);
}

int IrdaReceive(State& state, win::BYTE* buffer, int count, int* received) {
  return SocketReceive(state, Transfer(state), buffer, count, received);
}

}  // namespace prnlib
