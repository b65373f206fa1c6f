#include "devices/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/clock/clock.h"

namespace kiv::serial {
namespace {

using win::DWORD;

struct Speed {
  DWORD rate;
  speed_t code;
};
constexpr std::array<Speed, 13> kSpeeds{{{110, B110},
                                          {300, B300},
                                          {600, B600},
                                          {1200, B1200},
                                          {2400, B2400},
                                          {4800, B4800},
                                          {9600, B9600},
                                          {19200, B19200},
                                          {38400, B38400},
                                          {57600, B57600},
                                          {115200, B115200},
                                          {230400, B230400},
                                          {460800, B460800}}};

win::BOOL Fail(DWORD error) {
  win::SetLastError(error);
  return win::FALSE;
}

// A deadline `ms` per byte times `bytes` plus `constant` from now; never when both are 0.
std::uint64_t TotalDeadline(DWORD multiplier, DWORD constant, DWORD bytes) {
  if (multiplier == 0 && constant == 0) return kiv::clock::kNever;
  return kiv::clock::DeadlineAfter(std::uint64_t{multiplier} * bytes + constant);
}

win::DCB DefaultState() {
  win::DCB dcb;
  dcb.BaudRate = win::CBR_9600;
  dcb.fBinary = 1;
  dcb.fDtrControl = win::DTR_CONTROL_ENABLE;
  dcb.fRtsControl = win::RTS_CONTROL_ENABLE;
  dcb.fTXContinueOnXoff = 1;
  dcb.ByteSize = 8;
  dcb.Parity = win::NOPARITY;
  dcb.StopBits = win::ONESTOPBIT;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  dcb.XonLim = 2048;
  dcb.XoffLim = 512;
  return dcb;
}

bool ValidState(const win::DCB& dcb) {
  if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > win::SPACEPARITY ||
      dcb.StopBits > win::TWOSTOPBITS)
    return false;
  if (dcb.ByteSize == 5 && dcb.StopBits == win::TWOSTOPBITS) return false;
  if (dcb.ByteSize > 5 && dcb.StopBits == win::ONE5STOPBITS) return false;
  return true;
}

// The line settings on the pty (which moves bytes whatever they say).
void ApplyToTerminal(int fd, const win::DCB& dcb) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  constexpr std::array<tcflag_t, 4> kSizes{CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[dcb.ByteSize - 5];
  if (dcb.Parity != win::NOPARITY) t.c_cflag |= PARENB;
  if (dcb.Parity == win::ODDPARITY || dcb.Parity == win::MARKPARITY) t.c_cflag |= PARODD;
  if (dcb.Parity == win::MARKPARITY || dcb.Parity == win::SPACEPARITY) t.c_cflag |= CMSPAR;
  if (dcb.StopBits != win::ONESTOPBIT) t.c_cflag |= CSTOPB;
  for (const auto& speed : kSpeeds)
    if (speed.rate == dcb.BaudRate) ::cfsetspeed(&t, speed.code);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &t);
}

DWORD QueuedIn(int fd) {
  int n = 0;
  return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? static_cast<DWORD>(n) : 0;
}

DWORD QueuedOut(int fd) {
  int n = 0;
  return ::ioctl(fd, TIOCOUTQ, &n) == 0 && n > 0 ? static_cast<DWORD>(n) : 0;
}

}  // namespace

SerialPort::SerialPort(UniqueFd fd, SideChannel lines)
    : fd_(std::move(fd)), lines_(std::move(lines)), dcb_(DefaultState()) {
  ApplyToTerminal(fd_.get(), dcb_);
  // DTR and RTS stay down until the owner sets the port up (SetCommState, EscapeCommFunction):
  // a peer that speaks once it sees DTR must not speak before the owner's opening purge, which
  // would drop its bytes. Lines a previous owner left up (it ended without closing) go down.
  lines_.Update([](Lines& l) {
    l.dtr = false;
    l.rts = false;
  });
  reported_ = lines_.Read();
}

SerialPort::~SerialPort() {
  lines_.Update([](Lines& l) {
    l.dtr = false;
    l.rts = false;
    l.breakOn = false;
  });
}

bool SerialPort::WaitReady(short events, std::uint64_t deadline) {
  pollfd fd{fd_.get(), events, 0};
  return kiv::clock::Poll(&fd, 1, deadline) >= 0 || errno == EINTR;
}

bool SerialPort::OutputAllowed(std::uint64_t deadline) {
  // Made only when the lines hold the bytes, before they are read again, so that a change after
  // that read wakes this wait.
  ChangeWatch watch;
  for (;;) {
    bool cts, dsr;
    {
      std::lock_guard lock(mutex_);
      cts = dcb_.fOutxCtsFlow != 0;
      dsr = dcb_.fOutxDsrFlow != 0;
    }
    if (!cts && !dsr) return true;  // no output flow control: the lines do not matter
    const Lines now = lines_.Read();
    if ((!cts || now.cts) && (!dsr || now.dsr)) return true;
    if (kiv::clock::NowMs() >= deadline) return false;
    if (!watch) {
      watch = lines_.Watch();
      if (!watch) return false;
      continue;
    }
    pollfd fd{watch.fd(), POLLIN, 0};
    if (kiv::clock::Poll(&fd, 1, deadline) < 0 && errno != EINTR) return false;
    watch.Drain();
  }
}

win::BOOL SerialPort::Read(void* buffer, DWORD size, DWORD* done) {
  *done = 0;
  if (size == 0) return win::TRUE;
  const win::COMMTIMEOUTS t = Timeouts();
  const bool immediate = t.ReadIntervalTimeout == win::MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                         t.ReadTotalTimeoutConstant == 0;
  const bool anyByte = t.ReadIntervalTimeout == win::MAXDWORD && t.ReadTotalTimeoutMultiplier == win::MAXDWORD &&
                       t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != win::MAXDWORD;
  const std::uint64_t total = anyByte ? kiv::clock::DeadlineAfter(t.ReadTotalTimeoutConstant)
                                      : TotalDeadline(t.ReadTotalTimeoutMultiplier, t.ReadTotalTimeoutConstant, size);
  const bool interval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != win::MAXDWORD;
  std::uint64_t deadline = total;
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (;;) {
    const ssize_t n = ::read(fd_.get(), out + *done, size - *done);
    if (n > 0) {
      *done += static_cast<DWORD>(n);
      if (*done == size || anyByte) return win::TRUE;
      if (interval) deadline = std::min(total, kiv::clock::DeadlineAfter(t.ReadIntervalTimeout));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // With no bytes a raw pty reads 0 (or EAGAIN); one whose peer end has gone fails with EIO.
    if (n < 0 && errno != EAGAIN) return Fail(win::ERROR_READ_FAULT);
    if (immediate || kiv::clock::NowMs() >= deadline) return win::TRUE;
    if (!WaitReady(POLLIN, deadline)) return Fail(win::ERROR_READ_FAULT);
  }
}

win::BOOL SerialPort::Write(const void* buffer, DWORD size, DWORD* done) {
  *done = 0;
  const win::COMMTIMEOUTS t = Timeouts();
  const std::uint64_t deadline = TotalDeadline(t.WriteTotalTimeoutMultiplier, t.WriteTotalTimeoutConstant, size);
  const auto* in = static_cast<const std::uint8_t*>(buffer);
  while (*done < size) {
    if (!OutputAllowed(deadline)) return win::TRUE;  // held by flow control until the time-out
    const ssize_t n = ::write(fd_.get(), in + *done, size - *done);
    if (n > 0) {
      *done += static_cast<DWORD>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return Fail(win::ERROR_WRITE_FAULT);
    if (kiv::clock::NowMs() >= deadline) return win::TRUE;
    // Flow control is looked at again before the next bytes go.
    if (!WaitReady(POLLOUT, deadline)) return Fail(win::ERROR_WRITE_FAULT);
  }
  return win::TRUE;
}

win::BOOL SerialPort::Flush() {
  if (::tcdrain(fd_.get()) != 0) return Fail(win::ERROR_WRITE_FAULT);
  return win::TRUE;
}

win::BOOL SerialPort::IoControl(DWORD, const void*, DWORD, void*, DWORD, DWORD* returned,
                                std::span<const kiv::devices::CallerRegion>) {
  *returned = 0;
  return Fail(win::ERROR_INVALID_FUNCTION);
}

win::DCB SerialPort::State() {
  std::lock_guard lock(mutex_);
  return dcb_;
}

win::BOOL SerialPort::SetState(const win::DCB& dcb) {
  if (!ValidState(dcb)) return Fail(win::ERROR_INVALID_PARAMETER);
  {
    std::lock_guard lock(mutex_);
    dcb_ = dcb;
    dcb_.DCBlength = sizeof(win::DCB);
    ApplyToTerminal(fd_.get(), dcb_);
  }
  // DTR and RTS follow their control setting; in handshake mode this side is always ready.
  lines_.Update([&](Lines& l) {
    l.dtr = dcb.fDtrControl != win::DTR_CONTROL_DISABLE;
    l.rts = dcb.fRtsControl == win::RTS_CONTROL_ENABLE || dcb.fRtsControl == win::RTS_CONTROL_HANDSHAKE;
  });
  return win::TRUE;
}

win::COMMTIMEOUTS SerialPort::Timeouts() {
  std::lock_guard lock(mutex_);
  return timeouts_;
}

void SerialPort::SetTimeouts(const win::COMMTIMEOUTS& timeouts) {
  std::lock_guard lock(mutex_);
  timeouts_ = timeouts;
}

void SerialPort::SetQueues(DWORD, DWORD) {}

win::BOOL SerialPort::Purge(DWORD flags) {
  constexpr DWORD kKnown = win::PURGE_TXABORT | win::PURGE_RXABORT | win::PURGE_TXCLEAR | win::PURGE_RXCLEAR;
  if ((flags & ~kKnown) != 0) return Fail(win::ERROR_INVALID_PARAMETER);
  // Nothing is pending to abort: transfers here run on their caller's thread.
  if ((flags & win::PURGE_RXCLEAR) != 0) ::tcflush(fd_.get(), TCIFLUSH);
  if ((flags & win::PURGE_TXCLEAR) != 0) ::tcflush(fd_.get(), TCOFLUSH);
  return win::TRUE;
}

win::BOOL SerialPort::ClearError(DWORD* errors, win::COMSTAT* status) {
  DWORD taken = 0;
  if (!lines_.Update([&](Lines& l) { taken = std::exchange(l.errors, 0); })) return Fail(win::ERROR_GEN_FAILURE);
  if (errors != nullptr) *errors = taken;
  if (status != nullptr) {
    const Lines now = lines_.Read();
    const win::DCB dcb = State();
    *status = win::COMSTAT{};
    status->fCtsHold = dcb.fOutxCtsFlow != 0 && !now.cts;
    status->fDsrHold = dcb.fOutxDsrFlow != 0 && !now.dsr;
    status->cbInQue = QueuedIn(fd_.get());
    status->cbOutQue = QueuedOut(fd_.get());
  }
  return win::TRUE;
}

win::BOOL SerialPort::Escape(DWORD function) {
  switch (function) {
    case win::SETRTS: return lines_.Update([](Lines& l) { l.rts = true; });
    case win::CLRRTS: return lines_.Update([](Lines& l) { l.rts = false; });
    case win::SETDTR: return lines_.Update([](Lines& l) { l.dtr = true; });
    case win::CLRDTR: return lines_.Update([](Lines& l) { l.dtr = false; });
    case win::SETBREAK: return lines_.Update([](Lines& l) { l.breakOn = true; });
    case win::CLRBREAK: return lines_.Update([](Lines& l) { l.breakOn = false; });
    // Software flow control, a device reset and the infrared mode change nothing on a pty.
    case win::SETXOFF:
    case win::SETXON:
    case win::RESETDEV:
    case win::SETIR:
    case win::CLRIR: return win::TRUE;
    default: return Fail(win::ERROR_INVALID_PARAMETER);
  }
}

DWORD SerialPort::ModemStatus() {
  const Lines now = lines_.Read();
  return (now.cts ? win::MS_CTS_ON : 0) | (now.dsr ? win::MS_DSR_ON : 0) | (now.ring ? win::MS_RING_ON : 0) |
         (now.rlsd ? win::MS_RLSD_ON : 0);
}

void SerialPort::SetMask(DWORD mask) {
  const Lines now = lines_.Read();
  std::lock_guard lock(mutex_);
  mask_ = mask;
  ++maskChanges_;
  reported_ = now;
  const std::uint64_t one = 1;
  for (int waiter : waiters_) [[maybe_unused]] auto n = ::write(waiter, &one, sizeof one);
}

DWORD SerialPort::Mask() {
  std::lock_guard lock(mutex_);
  return mask_;
}

win::BOOL SerialPort::WaitEvent(DWORD* events) {
  UniqueFd woken(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  // This wait's own watch, made before the lines are first read: transfers on the port wait on
  // theirs, and a change one of them takes is still this wait's to see.
  const ChangeWatch watch = lines_.Watch();
  if (!woken || !watch) return Fail(win::ERROR_NOT_ENOUGH_MEMORY);
  DWORD mask;
  std::uint64_t changes;
  {
    std::lock_guard lock(mutex_);
    mask = mask_;
    changes = maskChanges_;
    // Nothing masked, no event can end the wait: an owner that clears the mask to end its
    // watcher's wait may do so before that wait has begun.
    if (mask == 0) return Fail(win::ERROR_INVALID_PARAMETER);
    waiters_.insert(woken.get());
  }
  struct Leave {
    SerialPort* port;
    int fd;
    ~Leave() {
      std::lock_guard lock(port->mutex_);
      port->waiters_.erase(fd);
    }
  } leave{this, woken.get()};
  for (;;) {
    const Lines now = lines_.Read();
    DWORD found = 0;
    {
      std::lock_guard lock(mutex_);
      if (maskChanges_ != changes) {
        *events = 0;  // SetCommMask ended the wait
        return win::TRUE;
      }
      if (now.cts != reported_.cts) found |= win::EV_CTS;
      if (now.dsr != reported_.dsr) found |= win::EV_DSR;
      if (now.rlsd != reported_.rlsd) found |= win::EV_RLSD;
      if (now.ring && !reported_.ring) found |= win::EV_RING;
      if (now.errors != 0) found |= win::EV_ERR;
      if ((now.errors & win::CE_BREAK) != 0) found |= win::EV_BREAK;
      if ((mask & win::EV_RXCHAR) != 0 && QueuedIn(fd_.get()) > 0) found |= win::EV_RXCHAR;
      found &= mask;
      if (found != 0) {
        reported_ = now;
        *events = found;
        return win::TRUE;
      }
    }
    std::array<pollfd, 3> fds{{{watch.fd(), POLLIN, 0},
                               {woken.get(), POLLIN, 0},
                               {fd_.get(), static_cast<short>((mask & win::EV_RXCHAR) != 0 ? POLLIN : 0), 0}}};
    if (kiv::clock::Poll(fds.data(), fds.size(), kiv::clock::kNever) < 0 && errno != EINTR)
      return Fail(win::ERROR_GEN_FAILURE);
    if (fds[0].revents != 0) watch.Drain();
  }
}

win::HANDLE OpenSerialPort(std::u16string_view device, DWORD, DWORD) {
  const auto node = PortNode(device);
  auto lines = node ? SideChannel::Open(device) : std::nullopt;
  if (!node || !lines) {
    win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return win::INVALID_HANDLE_VALUE;
  }
  // A peer that is not answering yet holds the open until it answers or refuses. The watch is
  // made only then (before the lines are read again): closing one waits for the kernel's
  // notification grace period, milliseconds that an open the peer answers at once never pays.
  ChangeWatch watch;
  for (;;) {
    const Lines now = lines->Read();
    if (now.answer == PeerAnswer::Open) break;
    if (now.answer == PeerAnswer::Refuse) {
      win::SetLastError(win::ERROR_NOT_READY);
      return win::INVALID_HANDLE_VALUE;
    }
    if (!watch) {
      watch = lines->Watch();
      if (!watch) {
        win::SetLastError(win::ERROR_GEN_FAILURE);
        return win::INVALID_HANDLE_VALUE;
      }
      continue;
    }
    pollfd change{watch.fd(), POLLIN, 0};
    if (kiv::clock::Poll(&change, 1, kiv::clock::kNever) < 0 && errno != EINTR) {
      win::SetLastError(win::ERROR_GEN_FAILURE);
      return win::INVALID_HANDLE_VALUE;
    }
    watch.Drain();
  }
  UniqueFd fd(::open(node->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISCHR(st.st_mode)) {
    win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return win::INVALID_HANDLE_VALUE;
  }
  // A port is open once at a time, across the machine's processes.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    win::SetLastError(win::ERROR_ACCESS_DENIED);
    return win::INVALID_HANDLE_VALUE;
  }
  win::SetLastError(win::ERROR_SUCCESS);
  return kiv::handles::Insert(std::make_shared<SerialPort>(std::move(fd), std::move(*lines)));
}

}  // namespace kiv::serial
