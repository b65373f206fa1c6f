// Stream-driver devices: handles whose object answers control codes (DeviceIoControl) and moves
// bytes (ReadFile, WriteFile), as the terminal's reader, radio and serial drivers do.
//
// Caller memory. A control request's input block is a row of 32-bit words, and on the terminal
// a word may carry the address of the caller's memory, which the driver maps. Here an address
// does not fit a word and never crosses processes, so a caller names that memory as regions
// beside the request, and the word carries the region's number (1 for the first region, 0 for
// a null pointer). The driver asks for the memory behind a word (stream_driver.h,
// MapCallerPtr); a driver in another process gets copies, and what it writes into them comes
// back into the caller's memory.
#pragma once

#include <span>

#include "platform/base/handles.h"
#include "platform/base/types.h"
#include "platform/files/stream.h"

namespace kiv::devices {

enum class Direction : win::DWORD {
  In = 1,     // the driver reads it
  Out = 2,    // the driver writes it
  InOut = 3,  // both
};
// A driver of another process works on a copy of the caller's bytes; the copy of a region that
// is not In and that the driver mapped comes back into the caller's memory, so the driver sees
// and leaves the same bytes wherever it runs.

struct CallerRegion {
  void* address = nullptr;
  win::DWORD size = 0;
  Direction direction = Direction::In;
};

struct Device : files::Stream {
  // Returns FALSE with the last error set on failure; *returned receives the output size.
  virtual win::BOOL IoControl(win::DWORD code, const void* in, win::DWORD inSize, void* out, win::DWORD outSize,
                              win::DWORD* returned, std::span<const CallerRegion> regions) = 0;
  // A device that moves no bytes refuses with ERROR_INVALID_FUNCTION.
  win::BOOL Read(void* buffer, win::DWORD size, win::DWORD* done) override;
  win::BOOL Write(const void* buffer, win::DWORD size, win::DWORD* done) override;
};

// DeviceIoControl with the caller memory that the input block's pointer words name.
win::BOOL IoControl(win::HANDLE device, win::DWORD code, const void* in, win::DWORD inSize, void* out,
                    win::DWORD outSize, win::DWORD* returned, std::span<const CallerRegion> regions);

}  // namespace kiv::devices

namespace win {
struct OVERLAPPED;
// ERROR_INVALID_HANDLE for an unknown handle, ERROR_INVALID_FUNCTION for one that is no device.
// lpOverlapped must be null.
BOOL DeviceIoControl(HANDLE device, DWORD code, void* in, DWORD inSize, void* out, DWORD outSize, DWORD* returned,
                     OVERLAPPED* overlapped);
}  // namespace win
