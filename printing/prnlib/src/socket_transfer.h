// Send and receive on a non-blocking socket (WLAN and IrDA): every wait is a clock poll of at
// most the interval, counted as one attempt; the receive time-out counts from the last data.
#pragma once

#include <cstdint>

#include "transport_state.h"

namespace prnlib {

struct SocketTransfer {
  int fd;
  int piece;                       // bytes per send
  win::DWORD retries;              // consecutive would-block attempts before a send fails
  win::DWORD intervalMs;           // the longest wait of one attempt
  std::uint64_t receiveTimeoutMs;  // since the last data
  std::uint32_t traceBase;         // the transport's trace operations
};

int SocketSend(const State& state, const SocketTransfer& transfer, const win::BYTE* bytes, int count, int* sent);
int SocketReceive(const State& state, const SocketTransfer& transfer, win::BYTE* buffer, int count, int* received);

// The record of a failure with the system error; returns the result to give.
int SocketFailed(std::uint32_t operation, std::uint32_t step, int fd, int error, int result = kPrnFailed);

}  // namespace prnlib
