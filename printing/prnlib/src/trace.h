// The trace ring: 4096 records of eight 32-bit words in one block, written without allocation
// once set up. Record 0 holds in its first word the index of the last record written; the
// index runs from 1 to 4095 and wraps to 1. Records carry counts, results and error numbers,
// never a pass key or any other settings text.
#pragma once

#include <cstdint>

namespace prnlib::trace {

// Operation codes. A transport's own operations are its base plus 0 initialise, 1 end, 2 open,
// 3 close, 4 send, 5 receive.
inline constexpr std::uint32_t kInit = 16, kDeinit = 17, kOpen = 18, kClose = 19, kSend = 20, kReceive = 21;
inline constexpr std::uint32_t kIrdaBase = 32, kBluetoothBase = 48, kWlanBase = 64;
inline constexpr std::uint32_t kStart = 0, kEnd = 1, kOpenLink = 2, kCloseLink = 3, kSendLink = 4, kReceiveLink = 5;

inline constexpr std::uint32_t kRecords = 4096;
inline constexpr std::uint32_t kRecordBytes = 32;

// Sets the ring up (zeroed) the first time the log is enabled; later calls keep what it holds.
void Enable();
bool Enabled();
// One record: operation, step (1 on entry, then in the order of the flow), the operation's
// handle or state word and four values. Does nothing while the log is not enabled.
void Write(std::uint32_t operation, std::uint32_t step, std::uint32_t word, std::uint32_t a = 0,
           std::uint32_t b = 0, std::uint32_t c = 0, std::uint32_t d = 0);

}  // namespace prnlib::trace
