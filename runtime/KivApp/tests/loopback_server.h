// A stand-in for the data server's real-time port on 127.0.0.1: it takes one connection, reads
// one request up to its two-byte zero terminator, and answers as the test scripts it. Every
// socket wait is bounded, so a test fails rather than hangs.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace kiv::app::testing {

class LoopbackServer {
 public:
  struct Chunk {
    std::string bytes;
    int delayMs = 0;  // before this chunk is sent
  };
  enum class Ending { Close, WaitForClientClose };

  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackServer() {
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
  }

  int Port() const { return port_; }

  // Serves one connection on a thread of its own with the scripted reply.
  void Serve(std::vector<Chunk> reply, Ending ending = Ending::Close) {
    thread_ = std::thread([this, reply = std::move(reply), ending] {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, kBoundMs) <= 0) return;
      const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) return;
      accepted_ = true;
      request_ = ReadRequest(peer);
      for (const Chunk& chunk : reply) {
        std::this_thread::sleep_for(std::chrono::milliseconds(chunk.delayMs));
        ::send(peer, chunk.bytes.data(), chunk.bytes.size(), MSG_NOSIGNAL);
      }
      if (ending == Ending::WaitForClientClose) {
        char byte;
        pollfd closing{peer, POLLIN, 0};
        if (::poll(&closing, 1, kBoundMs) > 0) ::recv(peer, &byte, 1, 0);
      }
      ::close(peer);
    });
  }

  // Whether a client has connected without being served.
  bool ConnectionPending() const {
    pollfd waiting{listener_, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0;
  }

  // After the exchange.
  void Join() {
    if (thread_.joinable()) thread_.join();
  }
  bool Accepted() const { return accepted_; }
  // The request as received, without its terminator.
  const std::string& Request() const { return request_; }

  // UTF-16LE bytes of ASCII text.
  static std::string Wide(const std::string& ascii) {
    std::string bytes;
    for (const char c : ascii) bytes += {c, '\0'};
    return bytes;
  }

 private:
  static constexpr int kBoundMs = 20000;

  static std::string ReadRequest(int peer) {
    std::string bytes;
    for (;;) {
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0) return bytes.substr(0, i);
      }
      pollfd readable{peer, POLLIN, 0};
      if (::poll(&readable, 1, kBoundMs) <= 0) return bytes;
      char chunk[1024];
      const ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
      if (n <= 0) return bytes;
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  bool accepted_ = false;
  std::string request_;
};

}  // namespace kiv::app::testing
