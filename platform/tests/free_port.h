// A TCP port on 127.0.0.1 for a server a test starts. It lies below the kernel's range of
// ephemeral ports, so that no outgoing connection takes it between this call and the server's
// bind (or while a server restarts on it), and it is held by a lock file for the life of the
// test process, so that no other test process running at the same time is given it.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>

namespace kiv::testing {

inline bool LoopbackPortBindable(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}

inline int FreeLoopbackPort() {
  int ephemeralLow = 32768;
  if (std::FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
    if (std::fscanf(range, "%d", &ephemeralLow) != 1) ephemeralLow = 32768;
    std::fclose(range);
  }
  constexpr int kLowest = 10000;
  const std::string folder = "/tmp/kiv-test-ports";
  ::mkdir(folder.c_str(), 01777);
  static std::mt19937 random(static_cast<unsigned>(::getpid()) * 2654435761u ^ static_cast<unsigned>(::time(nullptr)));
  for (int attempt = 0; ephemeralLow > kLowest + 100 && attempt < 1000; ++attempt) {
    const int port = kLowest + static_cast<int>(random() % static_cast<unsigned>(ephemeralLow - kLowest));
    const std::string lock = folder + "/" + std::to_string(port);
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // Held (never closed) until the process ends; the lock goes with it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && LoopbackPortBindable(port)) return port;
    ::close(fd);
  }
  // No room below the ephemeral range: any port the kernel finds free.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  ::close(fd);
  return port;
}

}  // namespace kiv::testing
