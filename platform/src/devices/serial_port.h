// A serial port of the machine's device map (comm.h, serial_ports.h).
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string_view>

#include "devices/side_channel.h"
#include "platform/base/unique_fd.h"
#include "platform/devices/comm.h"
#include "platform/devices/device.h"

namespace kiv::serial {

class SerialPort : public kiv::devices::Device {
 public:
  SerialPort(UniqueFd fd, SideChannel lines);
  ~SerialPort() override;

  win::BOOL Read(void* buffer, win::DWORD size, win::DWORD* done) override;
  win::BOOL Write(const void* buffer, win::DWORD size, win::DWORD* done) override;
  win::BOOL Flush() override;
  // No control codes of its own (ERROR_INVALID_FUNCTION).
  win::BOOL IoControl(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                      win::DWORD* returned, std::span<const kiv::devices::CallerRegion> regions) override;

  win::DCB State();
  win::BOOL SetState(const win::DCB& dcb);
  win::COMMTIMEOUTS Timeouts();
  void SetTimeouts(const win::COMMTIMEOUTS& timeouts);
  void SetQueues(win::DWORD in, win::DWORD out);
  win::BOOL Purge(win::DWORD flags);
  win::BOOL ClearError(win::DWORD* errors, win::COMSTAT* status);
  win::BOOL Escape(win::DWORD function);
  win::DWORD ModemStatus();
  void SetMask(win::DWORD mask);
  win::DWORD Mask();
  win::BOOL WaitEvent(win::DWORD* events);

 private:
  // Waits until the fd is ready for `events` or the deadline comes; false only when the wait
  // itself fails.
  bool WaitReady(short events, std::uint64_t deadline);
  // Waits, within the deadline, until output flow control lets bytes go.
  bool OutputAllowed(std::uint64_t deadline);

  UniqueFd fd_;
  SideChannel lines_;
  std::mutex mutex_;
  win::DCB dcb_;
  win::COMMTIMEOUTS timeouts_;
  win::DWORD mask_ = 0;
  std::uint64_t maskChanges_ = 0;  // every SetMask ends the waits begun before it
  Lines reported_;          // the lines as the last event report (or mask change) saw them
  std::set<int> waiters_;   // eventfds of running WaitEvent calls, woken by SetMask
};

// Opens the port of the machine's device map; INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND
// when there is none, ERROR_ACCESS_DENIED when it is open already.
win::HANDLE OpenSerialPort(std::u16string_view device, win::DWORD access, win::DWORD share);

}  // namespace kiv::serial

namespace kiv::devices {
using kiv::serial::OpenSerialPort;
}
