#include "kivdb/ws_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>

#include "platform/windows/messages.h"

namespace {

// Shared by every thread without a lock, as the callers expect: read it right after the call.
std::atomic<std::int32_t> g_lastError{0};

std::int32_t Fail(std::int32_t error, std::int32_t result = -1) {
  g_lastError = error;
  return result;
}

int Fd(std::uint32_t socket) { return static_cast<int>(socket); }

std::optional<in_addr> AddressOf(const char* host) {
  in_addr address{};
  if (host == nullptr) return std::nullopt;
  if (::inet_pton(AF_INET, host, &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int error = ::getaddrinfo(host, nullptr, &hints, &found);
  if (error != 0 || found == nullptr) {
    g_lastError = error != 0 ? error : EAI_NONAME;
    return std::nullopt;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

std::int32_t BindTo(std::uint32_t socket, in_addr address, std::int32_t port) {
  // A restarted server must get its port back at once, not after the old connections' TIME_WAIT;
  // a port another socket listens on still refuses the bind.
  const int on = 1;
  ::setsockopt(Fd(socket), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  local.sin_addr = address;
  if (::bind(Fd(socket), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return Fail(errno);
  return 0;
}

std::int32_t ListenSocket(in_addr address, std::int32_t port, std::int32_t backlog) {
  const std::int32_t socket = ws_socket();
  if (socket == -1) return WS_ERR_SOCKET;
  if (BindTo(static_cast<std::uint32_t>(socket), address, port) != 0) {
    ::close(socket);
    return WS_ERR_BIND;
  }
  if (ws_listen(static_cast<std::uint32_t>(socket), backlog) != 0) {
    ::close(socket);
    return WS_ERR_LISTEN;
  }
  return socket;
}

// Stands in for the window notification of an asynchronous listening socket: one message per
// time the socket becomes ready to accept, until the socket is closed.
void WatchListener(int socket, win::HWND window, win::UINT message) {
  constexpr win::LPARAM kAcceptEvent = 0x08;
  bool notified = false;
  for (;;) {
    if (::fcntl(socket, F_GETFD) == -1) return;
    pollfd entry{socket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, 200);
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0 && (entry.revents & POLLNVAL) != 0) return;
    const bool readable = ready > 0 && (entry.revents & POLLIN) != 0;
    if (readable && !notified) {
      if (!win::PostMessage(window, message, static_cast<win::WPARAM>(socket), kAcceptEvent)) return;
    }
    notified = readable;
  }
}

}  // namespace

extern "C" {

std::int32_t ws_startup() { return 0; }
std::int32_t ws_cleanup() { return 0; }

std::int32_t ws_socket() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  return fd < 0 ? Fail(errno) : fd;
}

std::int32_t ws_closesocket(std::uint32_t socket) { return ::close(Fd(socket)) != 0 ? Fail(errno) : 0; }

std::int32_t ws_connect(std::uint32_t socket, const char* host, std::int32_t port) {
  const auto address = AddressOf(host);
  if (!address) return -1;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  peer.sin_addr = *address;
  int result;
  do {
    result = ::connect(Fd(socket), reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  } while (result != 0 && errno == EINTR);
  return result != 0 ? Fail(errno, WS_ERR_BIND) : 0;
}

std::int32_t ws_clientsocket(const char* host, std::int32_t port) {
  const std::int32_t socket = ws_socket();
  if (socket == -1) return WS_ERR_SOCKET;
  if (ws_connect(static_cast<std::uint32_t>(socket), host, port) != 0) {
    ::close(socket);
    return WS_ERR_BIND;
  }
  return socket;
}

std::int32_t ws_send(std::uint32_t socket, const char* data, std::int32_t length) {
  if (length < 0) return Fail(EINVAL);
  const ssize_t sent = ::send(Fd(socket), data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
  return sent < 0 ? Fail(errno) : static_cast<std::int32_t>(sent);
}

std::int32_t ws_recv(std::uint32_t socket, char* buffer, std::int32_t size) {
  if (size < 0) return Fail(EINVAL);
  errno = 0;
  const ssize_t received = ::recv(Fd(socket), buffer, static_cast<std::size_t>(size), 0);
  return received < 0 ? Fail(errno) : static_cast<std::int32_t>(received);
}

std::int32_t ws_bind(std::uint32_t socket, std::int32_t port) { return BindTo(socket, in_addr{htonl(INADDR_ANY)}, port); }

std::int32_t ws_listen(std::uint32_t socket, std::int32_t backlog) {
  return ::listen(Fd(socket), backlog) != 0 ? Fail(errno) : 0;
}

std::int32_t ws_listensocket(std::int32_t port, std::int32_t backlog) {
  return ListenSocket(in_addr{htonl(INADDR_ANY)}, port, backlog);
}

std::int32_t ws_accept(std::uint32_t listenSocket) {
  int fd;
  do {
    fd = ::accept4(Fd(listenSocket), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? Fail(errno) : fd;
}

std::int32_t ws_acceptmsg(std::int32_t listenSocket, win::HWND window, std::uint32_t message) {
  if (ws_accept(static_cast<std::uint32_t>(listenSocket)) == -1) return -1;
  return win::PostMessage(window, message, 0, 0);
}

std::int32_t ws_geterrno() { return g_lastError; }

std::int32_t ws_init() { return ws_startup(); }
std::int32_t ws_exit() { return ws_cleanup(); }

std::int32_t ws_asyncselectls(win::HWND window, std::int32_t message, std::int32_t port, std::int32_t backlog) {
  const std::int32_t socket = ws_listensocket(port, backlog);
  if (socket < 0) return socket;
  std::thread(WatchListener, socket, window, static_cast<win::UINT>(message)).detach();
  return socket;
}

std::int32_t ws_openls(std::int32_t port, std::int32_t backlog) { return ws_listensocket(port, backlog); }
std::int32_t ws_opensv(std::int32_t listenSocket) { return ws_accept(static_cast<std::uint32_t>(listenSocket)); }
std::int32_t ws_opencl(const char* host, std::int32_t port) { return ws_clientsocket(host, port); }
std::int32_t ws_close(std::int32_t socket) { return ws_closesocket(static_cast<std::uint32_t>(socket)); }

std::int32_t ws_readA(std::int32_t socket, char* buffer, std::int32_t size) {
  return ws_recv(static_cast<std::uint32_t>(socket), buffer, size);
}
std::int32_t ws_readW(std::int32_t socket, char* buffer, std::int32_t size) {
  return ws_recv(static_cast<std::uint32_t>(socket), buffer, size);
}
std::int32_t ws_writeA(std::int32_t socket, const char* data, std::int32_t length) {
  return ws_send(static_cast<std::uint32_t>(socket), data, length);
}
std::int32_t ws_writeW(std::int32_t socket, const char* data, std::int32_t length) {
  return ws_send(static_cast<std::uint32_t>(socket), data, length);
}

}  // extern "C"

namespace kiv::ws {

std::int32_t ListenOn(std::string_view address, std::int32_t port, std::int32_t backlog) {
  in_addr local{htonl(INADDR_ANY)};
  if (!address.empty()) {
    const std::string text(address);
    if (::inet_pton(AF_INET, text.c_str(), &local) != 1) return Fail(EINVAL, WS_ERR_BIND);
  }
  return ListenSocket(local, port, backlog);
}

void WakeAcceptors(std::int32_t listenSocket) { ::shutdown(listenSocket, SHUT_RDWR); }

std::string GetLocalIPAddress() {
  std::array<char, 257> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  const auto address = AddressOf(name.data());
  if (!address) return {};
  std::array<char, INET_ADDRSTRLEN> text{};
  return ::inet_ntop(AF_INET, &*address, text.data(), text.size()) != nullptr ? std::string(text.data()) : std::string();
}

}  // namespace kiv::ws
