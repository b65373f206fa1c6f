#include "kivapp/realtime_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <optional>

#include "platform/clock/clock.h"
#include "platform/base/unique_fd.h"
#include "platform/text/utf16le.h"

namespace kiv::app {
namespace {

std::optional<in_addr> AddressOf(const std::string& host) {
  in_addr address{};
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

// Waits until the socket is ready for events or the deadline comes.
bool WaitReady(int fd, short events, std::uint64_t deadline) {
  for (;;) {
    pollfd entry{fd, events, 0};
    const int ready = kiv::clock::Poll(&entry, 1, deadline);
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

kiv::UniqueFd Connect(const std::string& host, std::int32_t port, std::uint32_t timeoutMs) {
  const auto address = AddressOf(host);
  if (!address || port <= 0 || port > 65535) return {};
  kiv::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  peer.sin_addr = *address;
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
    if (errno != EINPROGRESS) return {};
    if (!WaitReady(fd.get(), POLLOUT, kiv::clock::DeadlineAfter(timeoutMs))) return {};
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return {};
  }
  return fd;
}

bool SendAll(int fd, std::string_view bytes, std::uint64_t deadline) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitReady(fd, POLLOUT, deadline)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The offset of the first two-byte zero unit at an even offset, or npos.
std::size_t TerminatorIn(std::string_view bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == 0 && bytes[i + 1] == 0) return i;
  }
  return std::string_view::npos;
}

}  // namespace

namespace {

// Connects, sends the request with its terminator, and receives until complete says the bytes
// received make the whole reply, at most capacity of them.
template <class Complete>
RealtimeResult Exchange(const std::string& host, std::int32_t port, std::u16string_view request, std::size_t capacity,
                        const RealtimeTimeouts& timeouts, Complete complete) {
  const kiv::UniqueFd fd = Connect(host, port, timeouts.connectMs);
  if (!fd) return RealtimeResult::ConnectFailed;

  std::string bytes = kiv::utf16le::ToBytes(request);
  bytes.append(2, '\0');
  if (!SendAll(fd.get(), bytes, kiv::clock::DeadlineAfter(timeouts.receiveMs))) return RealtimeResult::SendFailed;

  // The server replies once and closes; a reply is whole only when complete says so.
  const std::uint64_t deadline = kiv::clock::DeadlineAfter(timeouts.receiveMs);
  std::string received;
  while (received.size() < capacity) {
    if (!WaitReady(fd.get(), POLLIN, deadline)) return RealtimeResult::NoReply;
    char chunk[4096];
    const std::size_t room = std::min(sizeof chunk, capacity - received.size());
    const ssize_t n = ::recv(fd.get(), chunk, room, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return RealtimeResult::NoReply;
    received.append(chunk, static_cast<std::size_t>(n));
    if (complete(received)) return RealtimeResult::Ok;
  }
  return RealtimeResult::NoReply;
}

}  // namespace

RealtimeResult RealtimeExchange(const std::string& host, std::int32_t port, std::u16string_view request,
                                std::u16string& reply, std::size_t replyCapacityBytes,
                                const RealtimeTimeouts& timeouts) {
  reply.clear();
  return Exchange(host, port, request, replyCapacityBytes, timeouts, [&](const std::string& received) {
    const std::size_t end = TerminatorIn(received);
    if (end == std::string::npos) return false;
    reply = kiv::utf16le::FromBytes(std::string_view(received).substr(0, end));
    return true;
  });
}

RealtimeResult RealtimeExchangeFixed(const std::string& host, std::int32_t port, std::u16string_view request,
                                     std::size_t replyBytes, std::string& reply, const RealtimeTimeouts& timeouts) {
  reply.clear();
  return Exchange(host, port, request, replyBytes, timeouts, [&](const std::string& received) {
    if (received.size() < replyBytes) return false;
    reply = received;
    return true;
  });
}

}  // namespace kiv::app
