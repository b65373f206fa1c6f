#include "serial_transport.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/devices/comm.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace kiv::zly {
namespace {

struct Rate {
  std::uint32_t bitsPerSecond;
  std::uint32_t timeFactor;
};
constexpr std::array<Rate, 10> kRates{{{110, 512},
                                       {300, 256},
                                       {1200, 64},
                                       {2400, 32},
                                       {4800, 16},
                                       {9600, 8},
                                       {19200, 4},
                                       {38400, 2},
                                       {57600, 1},
                                       {115200, 1}}};
constexpr std::array<std::uint8_t, 3> kParities{win::NOPARITY, win::EVENPARITY, win::ODDPARITY};
constexpr std::array<std::uint8_t, 3> kStopBits{win::ONESTOPBIT, win::ONE5STOPBITS, win::TWOSTOPBITS};
constexpr std::array<std::uint8_t, 4> kDataBits{5, 6, 7, 8};

constexpr std::size_t kReadChunk = 40960;
constexpr std::size_t kWriteChunk = 4096;
// Longest single wait inside a transfer: DSR and the stop are looked at between waits.
constexpr std::uint32_t kSliceMs = 200;
constexpr std::uint32_t kAcceptWaitMs = 29999;

}  // namespace

std::uint64_t SerialTimeLimitMs(std::size_t length, std::uint32_t baudCode, std::uint64_t extraMs) {
  const std::uint32_t factor = baudCode < kRates.size() ? kRates[baudCode].timeFactor : 1;
  return static_cast<std::uint64_t>(length / 8) * factor + extraMs;
}

int ComPort::Init(const ZlyRs232cParams& params) {
  if (params.baud >= kRates.size()) return kSerialBadBaud;
  if (params.data >= kDataBits.size()) return kSerialBadData;
  if (params.parity >= kParities.size()) return kSerialBadParity;
  if (params.stop >= kStopBits.size()) return kSerialBadStop;
  portNumber_ = params.port;
  baudCode_ = params.baud;
  baud_ = kRates[params.baud].bitsPerSecond;
  dataBits_ = kDataBits[params.data];
  parity_ = kParities[params.parity];
  stopBits_ = kStopBits[params.stop];
  DropLookAhead();
  return 0;
}

int ComPort::Open() {
  const int entry = entries_.Take();
  if (entry < 0) return entry;
  const auto fail = [&] {
    entries_.Release(entry);
    return 0;
  };
  // Opened without sharing: a second open of the same port fails.
  if (handle_ != 0) return fail();
  // Names resolve through the machine's device map only.
  const std::u16string name = u"\\\\.\\COM" + kiv::text::Utf8ToUtf16(std::to_string(portNumber_));
  handle_ = win::CreateFile(name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, 0, 0);
  if (handle_ == win::INVALID_HANDLE_VALUE || handle_ == 0) {
    handle_ = 0;
    return fail();
  }
  win::SetupComm(handle_, 40960, 4096);
  // The only transmit purge: one before each send would drop the last frame's unsent tail.
  win::PurgeComm(handle_, win::PURGE_TXABORT | win::PURGE_RXABORT | win::PURGE_TXCLEAR | win::PURGE_RXCLEAR);
  const win::COMMTIMEOUTS timeouts{0, 0, 1000, 0, 1000};
  win::SetCommTimeouts(handle_, &timeouts);
  win::DCB dcb;
  win::GetCommState(handle_, &dcb);
  dcb.BaudRate = baud_;
  dcb.ByteSize = dataBits_;
  dcb.Parity = parity_;
  dcb.StopBits = stopBits_;
  dcb.fBinary = 1;
  dcb.fParity = 1;
  dcb.fOutxCtsFlow = 1;
  dcb.fRtsControl = win::RTS_CONTROL_HANDSHAKE;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = win::DTR_CONTROL_DISABLE;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  if (!win::SetCommState(handle_, &dcb)) {
    win::CloseHandle(handle_);
    handle_ = 0;
    return fail();
  }
  ReadLines();
  connected_ = true;
  StartWatcher([this] { Watch(); });
  win::EscapeCommFunction(handle_, win::SETDTR);
  win::EscapeCommFunction(handle_, win::SETRTS);
  return entry;
}

void ComPort::Watch() {
  win::SetCommMask(handle_, win::EV_CTS | win::EV_DSR);
  // A change before the mask was set raises no event: read the lines once it is armed.
  ReadLines();
  while (!watcherStop_.load()) {
    win::DWORD events = 0;
    win::WaitCommEvent(handle_, &events, nullptr);  // a mask change from Cleanup ends it
    if (watcherStop_.load()) break;
    ReadLines();
  }
}

int ComPort::Listen() {
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  win::EscapeCommFunction(handle_, win::SETDTR);
  win::EscapeCommFunction(handle_, win::SETRTS);
  ReadLines();
  return Dsr() ? 1 : 0;
}

int ComPort::Accept() {
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  if (!WaitForLines(kiv::clock::DeadlineAfter(kAcceptWaitMs), [this] { return Dsr(); })) return kSerialTimeout;
  return entries_.Take();
}

bool ComPort::PortErrors() {
  win::DWORD errors = 0;
  win::COMSTAT status;
  return win::ClearCommError(handle_, &errors, &status) && errors != 0;
}

template <typename Step>
int ComPort::Transfer(std::size_t length, std::size_t done, std::uint64_t deadline, Step step) {
  while (done < length) {
    const std::uint64_t now = kiv::clock::NowMs();
    if (now >= deadline) return kSerialTimeout;
    ReadLines();  // the lines as they are now, not as the watcher last saw them
    if (!Dsr()) return kSerialDsrLost;
    if (Stopped()) return kSerialNotConnected;
    SetReadTimeout(static_cast<std::uint32_t>(std::min<std::uint64_t>(deadline - now, kSliceMs)));
    win::DWORD moved = 0;
    if (!step(done, &moved) || PortErrors()) return kSerialPortError;
    done += moved;
  }
  return static_cast<int>(done);
}

int ComPort::Send(std::span<const std::uint8_t> bytes) {
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  if (bytes.empty()) return kSerialBadArgument;
  if (!Dsr()) return kSerialDsrLost;
  PortErrors();  // a pending error of an earlier transfer is not this one's
  const std::uint64_t deadline = kiv::clock::NowMs() + SerialTimeLimitMs(bytes.size(), baudCode_, 60000);
  // Each write waits for CTS (output flow control) within its slice.
  return Transfer(bytes.size(), 0, deadline, [&](std::size_t sent, win::DWORD* moved) {
    const auto chunk = static_cast<win::DWORD>(std::min(bytes.size() - sent, kWriteChunk));
    return win::WriteFile(handle_, bytes.data() + sent, chunk, moved, nullptr) != 0;
  });
}

int ComPort::Receive(std::span<std::uint8_t> dst, bool shortWait) {
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  if (dst.empty()) return kSerialBadArgument;
  if (!Dsr()) return kSerialDsrLost;
  const std::uint64_t deadline =
      kiv::clock::NowMs() + SerialTimeLimitMs(dst.size(), baudCode_, shortWait ? 1000 : 60000);
  // Bytes a poll showed come first, in order.
  const std::size_t kept = TakeLookAhead(dst);
  return Transfer(dst.size(), kept, deadline, [&](std::size_t got, win::DWORD* moved) {
    const auto chunk = static_cast<win::DWORD>(std::min(dst.size() - got, kReadChunk));
    return win::ReadFile(handle_, dst.data() + got, chunk, moved, nullptr) != 0;
  });
}

bool ComPort::ReadNow(std::span<std::uint8_t> room, win::DWORD* got) {
  // A read that returns at once with what the driver holds.
  const win::COMMTIMEOUTS immediate{win::MAXDWORD, 0, 0, 0, 0};
  win::SetCommTimeouts(handle_, &immediate);
  return win::ReadFile(handle_, room.data(), static_cast<win::DWORD>(room.size()), got, nullptr) != 0;
}

}  // namespace kiv::zly
