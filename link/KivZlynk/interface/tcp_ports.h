// Which library port a TCP peer gets: with an IP table that names addresses, the free port of
// the peer's entry, and no port for a peer the table does not name; without one, the first free
// port the application has opened.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::zly {

struct TcpPortRules {
  const std::array<std::string, 254>* table = nullptr;  // entry i for port i + 1
  bool allInterfaces = false;   // ports 1..3 (or 1..10) serve the other transports
  bool severalIrda = false;
  std::function<bool(int port)> taken;
  std::function<bool(int port)> opened;
};

std::optional<int> ChooseTcpPort(std::string_view peer, const TcpPortRules& rules);

}  // namespace kiv::zly
