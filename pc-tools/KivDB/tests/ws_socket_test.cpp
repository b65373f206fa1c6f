/*
 * These tests drive the socket wrappers over real loopback connections inside one process.
 * Listeners ask for port 0, so the system picks a free one and PortOf reads it back for the
 * connecting side. The failure tests count open descriptors before and after a call, which exposes
 * a socket left behind on an error path. ConnectedPair closes whatever it still holds when a test
 * ends, so a test that closes one end itself must set that member to -1.
 */
#include "kivdb/ws_socket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace {

int OpenFdCount() {
  // The count includes the "." and ".." entries and the descriptor opendir itself uses, so only
  // the difference between two calls means anything.
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

int PortOf(int socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  // The port is stored in network byte order. If getsockname fails, the zeroed address makes this
  // 0.
  return ntohs(address.sin_port);
}

// A loopback listener on a free port and one accepted connection to it.
struct ConnectedPair {
  ConnectedPair() {
    listener = ws_listensocket(0, 4);
    port = PortOf(listener);
    client = ws_clientsocket("127.0.0.1", port);
    // One thread is enough: the kernel completes the connect through the listen backlog, and
    // accept then picks up the waiting connection.
    server = ws_accept(static_cast<std::uint32_t>(listener));
  }
  ~ConnectedPair() {
    for (const int fd : {client, server, listener}) {
      if (fd >= 0) ::close(fd);
    }
  }
  int listener = -1;
  int port = 0;
  int client = -1;
  int server = -1;
};

TEST(WsSocket, LoopbackInDottedFormExchangesBytesBothWays) {
  ConnectedPair pair;
  ASSERT_GE(pair.client, 0);
  ASSERT_GE(pair.server, 0);
  EXPECT_EQ(ws_writeA(pair.client, "abc", 3), 3);
  char buffer[8] = {};
  EXPECT_EQ(ws_readA(pair.server, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "abc");
}

TEST(WsSocket, UnresolvableNameFailsWithItsLookupError) {
  const int before = OpenFdCount();
  // The .invalid domain is reserved and never resolves, so the lookup fails whatever network the
  // test runs on.
  EXPECT_EQ(ws_clientsocket("no-such-host.invalid", 1), WS_ERR_BIND);
  EXPECT_NE(ws_geterrno(), 0);
  const std::int32_t socket = ws_socket();
  ASSERT_GE(socket, 0);
  EXPECT_EQ(ws_connect(static_cast<std::uint32_t>(socket), "no-such-host.invalid", 1), -1);
  EXPECT_NE(ws_geterrno(), 0);
  // A failed ws_connect leaves the socket with its caller, so it must be closed before the
  // descriptors are compared.
  ws_close(socket);
  EXPECT_EQ(OpenFdCount(), before);
}

TEST(WsSocket, RefusedConnectAndPortInUseLeaveNoSocketOpen) {
  const int listener = ws_listensocket(0, 1);
  ASSERT_GE(listener, 0);
  const int port = PortOf(listener);
  // Taken while the listener is open, hence the expected before - 1 once it is closed.
  const int before = OpenFdCount();
  EXPECT_EQ(ws_listensocket(port, 1), WS_ERR_BIND);
  EXPECT_EQ(ws_openls(port, 1), WS_ERR_BIND);
  EXPECT_EQ(ws_geterrno(), EADDRINUSE);
  ::close(listener);
  // Nothing listens on the port any more, so the same number now yields a refused connection
  // instead of a port in use.
  EXPECT_EQ(ws_opencl("127.0.0.1", port), WS_ERR_BIND);
  EXPECT_EQ(ws_geterrno(), ECONNREFUSED);
  EXPECT_EQ(OpenFdCount(), before - 1);  // the listener alone is gone
}

TEST(WsSocket, ReceiveAfterThePeerClosedIsZeroNotAnError) {
  ConnectedPair pair;
  ws_close(pair.client);
  // Keeps the destructor from closing this number again, when it might already belong to another
  // descriptor.
  pair.client = -1;
  char buffer[4];
  EXPECT_EQ(ws_recv(static_cast<std::uint32_t>(pair.server), buffer, sizeof buffer), 0);
}

TEST(WsSocket, NarrowAndWideReadsAndWritesMoveTheSameBytes) {
  ConnectedPair pair;
  // The explicit length keeps the embedded zero bytes; without it the string would end after "T".
  const std::string bytes("T\0I\0\0\0", 6);
  EXPECT_EQ(ws_writeW(pair.client, bytes.data(), 6), 6);
  EXPECT_EQ(ws_writeA(pair.client, bytes.data(), 6), 6);
  char wide[6] = {};
  char narrow[6] = {};
  pollfd ready{pair.server, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1);
  // A stream may deliver fewer bytes than asked for. After a read of 2, the next one starts at
  // offset 2 and asks for 4, so the first loop never takes bytes meant for the second.
  int got = 0;
  while (got < 6) got += ws_readW(pair.server, wide + got, 6 - got);
  got = 0;
  while (got < 6) got += ws_readA(pair.server, narrow + got, 6 - got);
  EXPECT_EQ(std::string(wide, 6), bytes);
  EXPECT_EQ(std::string(narrow, 6), bytes);
}

// A peer that went away must not kill the writer with SIGPIPE.
TEST(WsSocket, SendingToAClosedPeerFailsInsteadOfRaisingSigpipe) {
  ConnectedPair pair;
  ws_close(pair.server);
  pair.server = -1;
  std::string block(65536, 'x');
  std::int32_t result = 0;
  // The first sends can succeed because the peer's reset arrives only later, so up to 64 blocks (4
  // MiB) are sent until one fails.
  for (int i = 0; i < 64 && result >= 0; ++i) result = ws_send(static_cast<std::uint32_t>(pair.client), block.data(), 65536);
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(ws_geterrno() == EPIPE || ws_geterrno() == ECONNRESET) << ws_geterrno();
}

TEST(WsSocket, WakingTheListenerEndsABlockedAccept) {
  const int listener = ws_openls(0, 1);
  ASSERT_GE(listener, 0);
  // The async policy forces a separate thread; the timeout below then shows that the accept is
  // really blocking.
  auto accepted = std::async(std::launch::async, [listener] { return ws_opensv(listener); });
  EXPECT_EQ(accepted.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  kiv::ws::WakeAcceptors(listener);
  ASSERT_EQ(accepted.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(accepted.get(), -1);
  EXPECT_EQ(ws_close(listener), 0);
}

// A restarted server gets its port back while connections of the last run linger.
TEST(WsSocket, AListenerTakesItsPortBackAtOnce) {
  int port = 0;
  {
    // The inner block ends the pair's life, closing client and listener before the port is bound
    // again.
    ConnectedPair pair;
    port = pair.port;
    ws_close(pair.server);  // the server closes first: its side lingers in TIME_WAIT
    pair.server = -1;
  }
  const int again = kiv::ws::ListenOn("127.0.0.1", port, 1);
  EXPECT_GE(again, 0) << ws_geterrno();
  if (again >= 0) ::close(again);
}

TEST(WsSocket, ListenOnBindsTheGivenAddressOnly) {
  const int listener = kiv::ws::ListenOn("127.0.0.1", 0, 1);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  // s_addr is in network byte order, so the host-order constant is converted before comparing.
  EXPECT_EQ(address.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  ::close(listener);
  EXPECT_EQ(kiv::ws::ListenOn("not-an-address", 0, 1), WS_ERR_BIND);
}

}  // namespace
