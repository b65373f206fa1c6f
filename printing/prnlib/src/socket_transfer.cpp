/*
 * Moves bytes over a non-blocking socket in loops that try the call first and poll only when it
 * would block. Both directions watch the resumed flag around each call and report the bytes moved
 * so far on every way out. Sending gives up after a run of would-blocks, receiving after a time
 * without data; errors go through SocketFailed, which traces them and hands back the result.
 */
#include "socket_transfer.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/clock/clock.h"
#include "trace.h"

namespace prnlib {
namespace {

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void WaitReady(int fd, short events, std::uint64_t deadline) {
  pollfd p{fd, events, 0};
  kiv::clock::Poll(&p, 1, deadline);
}

}  // namespace

int SocketFailed(std::uint32_t operation, std::uint32_t step, int fd, int error, int result) {
  trace::Write(operation, step, static_cast<std::uint32_t>(fd), static_cast<std::uint32_t>(error),
               static_cast<std::uint32_t>(result));
  return result;
}

int SocketSend(const State& state, const SocketTransfer& t, const win::BYTE* bytes, int count, int* sent) {
  const std::uint32_t operation = t.traceBase + trace::kSendLink;
  // A piece of 0 would make send return 0 and the loop run for ever; a negative one would turn
  // into a huge size.
  const int piece = std::max(1, t.piece);
  // Counts would-blocks in a row. With 10 retries and 500 ms, the tenth one fails the send after
  // nine waits, about 4.5 seconds at most.
  win::DWORD attempts = 0;
  int done = 0;
  while (done < count) {
    if (state.resumed) break;
    const ssize_t n = ::send(t.fd, bytes + done, static_cast<std::size_t>(std::min(piece, count - done)), MSG_NOSIGNAL);
    // The flag may have changed during the call; bytes the socket took are still counted.
    if (state.resumed) {
      if (n > 0) done += static_cast<int>(n);
      break;
    }
    if (n >= 0) {
      done += static_cast<int>(n);
      attempts = 0;
      continue;
    }
    if (!WouldBlock(errno)) {
      *sent = done;
      return SocketFailed(operation, 2, t.fd, errno);
    }
    // One attempt: a wait for room of at most the interval.
    if (++attempts >= t.retries) {
      *sent = done;
      return SocketFailed(operation, 3, t.fd, EAGAIN);
    }
    WaitReady(t.fd, POLLOUT, kiv::clock::DeadlineAfter(t.intervalMs));
  }
  *sent = done;
  // A resume is reported even when all bytes were taken, as they may not have reached the printer.
  return count > 0 && state.resumed ? kPrnResumed : kPrnOk;
}

int SocketReceive(const State& state, const SocketTransfer& t, win::BYTE* buffer, int count, int* received) {
  const std::uint32_t operation = t.traceBase + trace::kReceiveLink;
  std::uint64_t lastData = kiv::clock::NowMs();
  int done = 0;
  while (done < count) {
    if (state.resumed) break;
    const ssize_t n = ::recv(t.fd, buffer + done, static_cast<std::size_t>(count - done), 0);
    if (state.resumed) {
      if (n > 0) done += static_cast<int>(n);
      break;
    }
    if (n > 0) {
      done += static_cast<int>(n);
      lastData = kiv::clock::NowMs();
      continue;
    }
    // A recv of 0 sets no errno, so 0 is traced for a closed connection.
    if (n == 0 || !WouldBlock(errno)) {  // the printer closed the connection, or it broke
      *received = done;
      return SocketFailed(operation, 2, t.fd, n == 0 ? 0 : errno);
    }
    const std::uint64_t deadline = lastData + t.receiveTimeoutMs;
    if (kiv::clock::NowMs() >= deadline) {
      *received = done;
      return SocketFailed(operation, 3, t.fd, ETIMEDOUT, kPrnTimeout);
    }
    // Cut at the deadline: with 200 ms left and a 500 ms interval, the wait is 200 ms.
    WaitReady(t.fd, POLLIN, std::min(deadline, kiv::clock::DeadlineAfter(t.intervalMs)));
  }
  *received = done;
  return count > 0 && state.resumed ? kPrnResumed : kPrnOk;
}

}  // namespace prnlib
