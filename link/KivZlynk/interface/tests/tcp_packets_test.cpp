// TCP in old mode, its packets over a socket pair with the test as the terminal: a data packet
// longer than the protocol allows, and the pace of the close's polls.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/unique_fd.h"
#include "platform/clock/clock.h"
#include "tcp_packets.h"

namespace kiv::zly {
namespace {

struct Pair {
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    pc = UniqueFd(fds[0]);
    terminal = UniqueFd(fds[1]);
  }
  UniqueFd pc, terminal;
};

void SendBytes(int fd, const std::vector<std::uint8_t>& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// The packet types the PC sent, in order, up to its end of the stream.
std::vector<std::uint8_t> PacketTypes(int fd) {
  std::vector<std::uint8_t> types;
  std::uint8_t header[kPacketHeader];
  while (::recv(fd, header, sizeof header, MSG_WAITALL) == static_cast<ssize_t>(sizeof header)) {
    types.push_back(header[0]);
    const std::size_t length = header[2] | (header[3] << 8);
    std::vector<std::uint8_t> data(length);
    if (length != 0 && ::recv(fd, data.data(), length, MSG_WAITALL) != static_cast<ssize_t>(length)) break;
  }
  return types;
}

// A data packet that announces more than the protocol carries leaves the stream out of step:
// its bytes are never read as packets (here they would pass for a packet of four bytes), and
// the close neither polls nor says goodbye on such a stream.
TEST(TcpOldMode, AnOversizedDataPacketEndsWhatIsReadFromTheStream) {
  kiv::clock::UseReal();
  Pair pair;
  TcpPacketTransport transport(std::move(pair.pc), 1000);
  std::vector<std::uint8_t> bytes = PacketHeader(kPacketTerminalData, static_cast<std::uint16_t>(kPacketData + 1));
  const std::vector<std::uint8_t> inside = PacketHeader(kPacketTerminalData, 4);
  bytes.insert(bytes.end(), inside.begin(), inside.end());
  bytes.insert(bytes.end(), {'E', 'V', 'I', 'L'});
  SendBytes(pair.terminal.get(), bytes);
  std::uint8_t got[4] = {};
  EXPECT_LT(transport.Recv(got), 0);
  EXPECT_LT(transport.Recv(got), 0);
  EXPECT_NE(std::string(got, got + 4), "EVIL");
  EXPECT_EQ(transport.Close(1), 0);
  // Only the two receives' polls went out; no close poll, no end packet.
  EXPECT_EQ(PacketTypes(pair.terminal.get()), (std::vector<std::uint8_t>{kPacketPoll, kPacketPoll}));
}

// A terminal that answers every close poll at once with anything but "no more" is polled once
// per 100 ms until the phase runs out, not as fast as it answers. The phase lasts a second of
// real time, room for a loaded machine to send more than one poll.
TEST(TcpOldMode, TheClosePollsKeepTheirPaceWhateverTheTerminalAnswers) {
  kiv::clock::UseScaled(10);
  Pair pair;
  std::atomic<int> polls{0};
  std::thread terminal([&polls, fd = pair.terminal.get()] {
    std::uint8_t header[kPacketHeader];
    while (::recv(fd, header, sizeof header, MSG_WAITALL) == static_cast<ssize_t>(sizeof header)) {
      if (header[0] != kPacketPoll) continue;
      ++polls;
      const std::vector<std::uint8_t> taken = PacketHeader(kPacketTaken);
      if (::send(fd, taken.data(), taken.size(), MSG_NOSIGNAL) < 0) break;
    }
  });
  {
    TcpPacketTransport transport(std::move(pair.pc), 10000);
    EXPECT_LT(transport.Close(1), 0);  // the phase ran out
  }
  terminal.join();
  kiv::clock::UseReal();
  EXPECT_GE(polls.load(), 2);
  EXPECT_LE(polls.load(), 101);  // 10000 ms of polls, one per 100 ms
}

}  // namespace
}  // namespace kiv::zly
