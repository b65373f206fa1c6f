// A listening TCP socket on 127.0.0.1 at a free port, for printers that tests start.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "../../../platform/tests/free_port.h"
#include "platform/base/unique_fd.h"

namespace printer_sim {

// The socket, or an empty one when it cannot listen; *port receives the port.
inline kiv::UniqueFd ListenOnLoopback(int* port) {
  *port = kiv::testing::FreeLoopbackPort();
  kiv::UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int one = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(*port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener.get(), 4) != 0)
    return {};
  return listener;
}

}  // namespace printer_sim
