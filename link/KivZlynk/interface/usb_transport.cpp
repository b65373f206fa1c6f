#include "usb_transport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kivzlynk/link_answers.h"
#include "platform/base/handles.h"
#include "platform/clock/clock.h"
#include "platform/devices/comm.h"
#include "platform/files/files.h"
#include "platform/registry/registry_key.h"
#include "platform/text/text.h"
#include "usb_trace.h"

namespace kiv::zly {
namespace {

constexpr std::size_t kReadChunk = 40960;
constexpr std::size_t kWriteChunk = 4096;
constexpr std::size_t kCacheRefill = 256;
constexpr std::uint32_t kQueueSize = 10240;
constexpr std::uint32_t kAnswerWaitMs = 10000;
constexpr std::uint32_t kAcceptWaitMs = 5000;
constexpr std::uint32_t kWatchPauseMs = 100;
constexpr std::uint32_t kSliceMs = 200;
constexpr std::uint32_t kReopenPauseMs = 3000;
constexpr std::size_t kMaxPortName = 16;

// Marks of the SERIALCOMM way, kept for the life of the process.
std::atomic<bool> g_firstOpen{true};
std::atomic<bool> g_reopened{false};
std::atomic<bool> g_readCache{false};

std::u16string DevicePath(std::u16string_view name) { return u"\\\\.\\" + std::u16string(name); }

// A SERIALCOMM value's data names a port of the device map: letters and digits only, so that
// registry data never turns into another path.
bool PlainPortName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxPortName) return false;
  return std::all_of(name.begin(), name.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  });
}

// The COM port a USB serial driver registered for the terminal's hardware id.
std::optional<std::u16string> SerialCommPort(const std::string& hardwareId) {
  if (hardwareId.empty()) return std::nullopt;
  const auto key = kiv::registry::OwnedKey::Open(win::HKEY_LOCAL_MACHINE, u"HARDWARE\\DEVICEMAP\\SERIALCOMM",
                                                 win::KEY_READ);
  if (!key) return std::nullopt;
  std::string wanted = hardwareId;
  for (char& c : wanted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (win::DWORD i = 0;; ++i) {
    char16_t name[256] = {};
    win::DWORD nameSize = 256;
    char16_t data[64] = {};
    win::DWORD dataSize = sizeof data - sizeof(char16_t);
    win::DWORD type = 0;
    const win::LONG r = win::RegEnumValue(key.get(), i, name, &nameSize, nullptr, &type,
                                          reinterpret_cast<win::BYTE*>(data), &dataSize);
    if (r == win::ERROR_MORE_DATA) continue;
    if (r != win::ERROR_SUCCESS) return std::nullopt;
    std::string upper = kiv::text::Utf16ToUtf8(std::u16string_view(name, nameSize));
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find(wanted) == std::string::npos) continue;
    const std::u16string port(data);  // bounded by the buffer, up to its NUL
    if (type != win::REG_SZ || !PlainPortName(port)) return std::nullopt;
    return port;
  }
}

bool WceUsbShInstalled() {
  return static_cast<bool>(kiv::registry::OwnedKey::Open(
      win::HKEY_LOCAL_MACHINE, u"SYSTEM\\CURRENTCONTROLSET\\SERVICES\\WCEUSBSH", win::KEY_READ));
}

std::string Number(long value) { return std::to_string(value); }

}  // namespace

UsbSettings DefaultUsbSettings() {
  UsbSettings s;
  s.interfaceClass = *ParseGuid("{8E27A3B4-51D6-4C0F-9A2E-6B1D3C7F0A95}");
  s.hardwareId = "VID_1A2B&PID_0C01";
  return s;
}

void ResetUsbProcessMarks() {
  g_firstOpen = true;
  g_reopened = false;
  g_readCache = false;
}

bool UsbPort::TryOpen(const std::u16string& name) {
  handle_ = win::CreateFile(name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING,
                            0, 0);
  if (handle_ == win::INVALID_HANDLE_VALUE || handle_ == 0) {
    handle_ = 0;
    return false;
  }
  path_ = name;
  cache_.clear();
  return true;
}

bool UsbPort::SetUpLine() {
  win::DCB dcb;
  if (!win::GetCommState(handle_, &dcb)) return false;
  dcb.ByteSize = 8;
  dcb.Parity = win::NOPARITY;
  dcb.StopBits = win::ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  dcb.fDtrControl = win::DTR_CONTROL_ENABLE;
  dcb.fRtsControl = win::RTS_CONTROL_ENABLE;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.XonLim = 128;
  dcb.XoffLim = 128;
  const win::COMMTIMEOUTS timeouts{0, 0, 1000, 0, 1000};
  return win::SetCommState(handle_, &dcb) && win::SetupComm(handle_, kQueueSize, kQueueSize) && RaiseLines() &&
         win::SetCommTimeouts(handle_, &timeouts);
}

bool UsbPort::RaiseLines() {
  return win::EscapeCommFunction(handle_, win::SETDTR) && win::EscapeCommFunction(handle_, win::SETRTS);
}

int UsbPort::Open() {
  trace::Start("usb_open", "");
  const int entry = entries_.Take();
  if (entry < 0) {
    trace::End("usb_open", Number(entry));
    return entry;
  }
  bool setUp = false;
  if (KivOS_Is64BitOS()) {
    char16_t path[260];
    if (!KivOS_GetGUIDDevicePath(settings_.interfaceClass, path, 260)) {
      entries_.Release(entry);
      trace::End("usb_open", Number(kUsbNoPath));
      return kUsbNoPath;
    }
    if (TryOpen(path)) setUp = SetUpLine();
  } else if (WceUsbShInstalled()) {
    for (int n = 1; n <= 999 && handle_ == 0; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "wceusbsh%03d", n);
      if (TryOpen(DevicePath(kiv::text::Utf8ToUtf16(name)))) setUp = SetUpLine();
    }
  }
  if (handle_ != 0 && !setUp) {
    win::CloseHandle(handle_);
    handle_ = 0;
  }
  if (handle_ == 0) {
    while (const auto port = SerialCommPort(settings_.hardwareId)) {
      if (!TryOpen(DevicePath(*port))) break;
      // The first open of the process sets the line up and then raises the lines; after the
      // one re-open the line set-up alone; in between the lines alone.
      if (g_firstOpen.load()) {
        setUp = SetUpLine();
      } else if (g_reopened.load()) {
        setUp = SetUpLine();
      } else {
        setUp = RaiseLines();
      }
      if (setUp) g_readCache = true;
      if (g_reopened.exchange(true)) break;
      win::CloseHandle(handle_);
      handle_ = 0;
      setUp = false;
      win::Sleep(kReopenPauseMs);
    }
  }
  g_firstOpen = false;
  if (handle_ != 0 && !setUp) {
    win::CloseHandle(handle_);
    handle_ = 0;
  }
  if (handle_ == 0) {
    connected_ = false;
    entries_.Release(entry);
    trace::End("usb_open", "0");
    return 0;
  }
  ReadLines();
  connected_ = true;
  StartWatcher([this] { Watch(); });
  trace::End("usb_open", Number(entry));
  return entry;
}

void UsbPort::Watch() {
  win::SetCommMask(handle_, win::EV_CTS | win::EV_DSR);
  // The USB serial drivers raise no line events: the lines are read every 100 ms.
  while (!watcherStop_.load()) {
    if (watcherStop_.signal().Pause(kWatchPauseMs, [this] { return watcherStop_.load(); })) break;
    ReadLines();
  }
}

long UsbPort::Status(bool* errors) {
  win::DWORD e = 0;
  win::COMSTAT status;
  if (!win::ClearCommError(handle_, &e, &status)) return -1;
  if (errors != nullptr) *errors = e != 0;
  return static_cast<long>(status.cbInQue);
}

int UsbPort::Listen() {
  trace::Start("usb_listen", "");
  auto end = [](const char* label, int result) {
    trace::End(label, Number(result));
    return result;
  };
  if (handle_ == 0) return end("usb_listen[2:conp->status != USED]", -2);
  if (!connected_.load()) return end("usb_listen[3:CONNECTED(conp->lpnpComInfo) == FALSE]", kSerialNotConnected);
  RaiseLines();
  const long queued = Status();
  trace::Line("Status.AmountInInQueue = " + Number(queued));
  if (queued == 30 || queued == 94)
    return end("usb_listen[4:(Status.AmountInInQueue == 30) || (Status.AmountInInQueue == 94)]", 1);
  if (queued == 60) return end("usb_listen[5:Status.AmountInInQueue == 60]", 1);
  if (queued == 9) return end("usb_listen[6:Status.AmountInInQueue == 9]", kNotOffered);
  ReadLines();
  if (!Dsr()) return end("usb_listen[7:!GNRequestsUsb]", kNotOffered);
  return end("usb_listen[8:else]", 0);
}

int UsbPort::Accept() {
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  WaitForLines(kiv::clock::DeadlineAfter(kAcceptWaitMs), [this] { return Dsr(); });
  return entries_.Take();
}

bool UsbPort::ReadSome(std::span<std::uint8_t> dst, std::uint32_t ms, win::DWORD* got) {
  *got = 0;
  if (!g_readCache.load()) {
    SetReadTimeout(ms);
    return win::ReadFile(handle_, dst.data(), static_cast<win::DWORD>(dst.size()), got, nullptr) != 0;
  }
  if (cache_.empty()) {
    std::array<std::uint8_t, kCacheRefill> refill;
    win::DWORD n = 0;
    SetReadTimeout(ms);
    // Returns as soon as anything is there (interval and multiplier at their maximum).
    const win::COMMTIMEOUTS anyByte{win::MAXDWORD, win::MAXDWORD, ms, 0, 1000};
    win::SetCommTimeouts(handle_, &anyByte);
    if (!win::ReadFile(handle_, refill.data(), static_cast<win::DWORD>(refill.size()), &n, nullptr)) return false;
    cache_.insert(cache_.end(), refill.begin(), refill.begin() + n);
  }
  const std::size_t n = std::min(dst.size(), cache_.size());
  std::copy_n(cache_.begin(), n, dst.begin());
  cache_.erase(cache_.begin(), cache_.begin() + static_cast<std::ptrdiff_t>(n));
  *got = static_cast<win::DWORD>(n);
  return true;
}

bool UsbPort::ReadExact(std::span<std::uint8_t> dst, std::uint64_t deadline) {
  std::size_t got = 0;
  while (got < dst.size()) {
    const std::uint64_t now = kiv::clock::NowMs();
    if (now >= deadline || Stopped()) return false;
    win::DWORD n = 0;
    const auto ms = static_cast<std::uint32_t>(std::min<std::uint64_t>(deadline - now, kSliceMs));
    if (!ReadSome(dst.subspan(got), ms, &n)) return false;
    got += n;
  }
  return true;
}

bool UsbPort::WriteAll(std::span<const std::uint8_t> bytes, std::uint64_t deadline) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (kiv::clock::NowMs() >= deadline || Stopped()) return false;
    win::DWORD n = 0;
    if (!win::WriteFile(handle_, bytes.data() + sent, static_cast<win::DWORD>(bytes.size() - sent), &n, nullptr))
      return false;
    sent += n;
  }
  return true;
}

int UsbPort::Send(std::span<const std::uint8_t> bytes) {
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  if (bytes.empty() || bytes.size() > 65535) return kSerialBadArgument;
  if (!Dsr()) return kSerialDsrLost;
  // The only purge of what was queued to send is the open's; see the serial transport.
  Status();
  const std::uint64_t deadline = kiv::clock::NowMs() + bytes.size() / 8 + 60000;
  if (!WaitForLines(deadline, [this] { return Cts(); })) return kSerialTimeout;
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    if (kiv::clock::NowMs() >= deadline) return kSerialTimeout;
    if (!Dsr()) return kSerialDsrLost;
    if (Stopped()) return kSerialNotConnected;
    if (Status() < 0) return kSerialPortError;
    const auto chunk = bytes.subspan(sent, std::min(bytes.size() - sent, kWriteChunk));
    if (!WriteAll(chunk, deadline)) {
      Status();
      return Stopped() ? kSerialNotConnected : kSerialPortError;
    }
    // The terminal's answer to the chunk. One that never comes is a time-out: the chunk is not
    // counted as taken.
    const std::uint64_t answerBy = kiv::clock::DeadlineAfter(kAnswerWaitMs);
    UsbChunkAnswer answer(chunk.size());
    for (bool answered = false; !answered;) {
      std::uint8_t byte = 0;
      if (!ReadExact({&byte, 1}, answerBy)) return Stopped() ? kSerialNotConnected : kSerialTimeout;
      switch (answer.Feed(byte)) {
        case UsbChunkAnswer::Step::More: break;
        case UsbChunkAnswer::Step::SendGo: {
          const std::uint8_t go = '0';
          if (!WriteAll({&go, 1}, answerBy)) return kSerialPortError;
          break;
        }
        case UsbChunkAnswer::Step::ProtocolError: return kSerialPortError;
        case UsbChunkAnswer::Step::Taken:
          if (answer.Taken() != chunk.size()) win::Sleep(100);  // the terminal catches up
          answered = true;
          break;
      }
    }
    const std::size_t taken = answer.Taken();
    sent += taken;
  }
  return static_cast<int>(bytes.size());
}

int UsbPort::Receive(std::span<std::uint8_t> dst, bool shortWait) {
  if (handle_ == 0 || !connected_.load()) return kSerialNotConnected;
  if (dst.empty()) return kSerialBadArgument;
  if (!Dsr()) return kSerialDsrLost;
  const std::uint64_t deadline = kiv::clock::NowMs() + dst.size() / 8 + (shortWait ? 1000 : 60000);
  std::size_t got = TakeLookAhead(dst);
  while (got < dst.size()) {
    const std::uint64_t now = kiv::clock::NowMs();
    if (now >= deadline) return kSerialTimeout;
    if (!Dsr()) return kSerialDsrLost;
    if (Stopped()) return kSerialNotConnected;
    bool errors = false;
    if (Status(&errors) < 0 || errors) return kSerialPortError;
    win::DWORD n = 0;
    const auto want = dst.subspan(got, std::min(dst.size() - got, kReadChunk));
    if (!ReadSome(want, static_cast<std::uint32_t>(std::min<std::uint64_t>(deadline - now, kSliceMs)), &n))
      return kSerialPortError;
    if (Status(&errors) < 0 || errors) return kSerialPortError;
    got += n;
  }
  return static_cast<int>(dst.size());
}

bool UsbPort::ReadNow(std::span<std::uint8_t> room, win::DWORD* got) {
  // Bytes the read cache holds come first (see the serial transport).
  if (g_readCache.load() && !cache_.empty()) return ReadSome(room, 0, got);
  const win::COMMTIMEOUTS immediate{win::MAXDWORD, 0, 0, 0, 0};
  win::SetCommTimeouts(handle_, &immediate);
  return win::ReadFile(handle_, room.data(), static_cast<win::DWORD>(room.size()), got, nullptr) != 0;
}

}  // namespace kiv::zly
