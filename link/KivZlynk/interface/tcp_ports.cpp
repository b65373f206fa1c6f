#include "tcp_ports.h"

namespace kiv::zly {

std::optional<int> ChooseTcpPort(std::string_view peer, const TcpPortRules& rules) {
  const int first = rules.allInterfaces ? (rules.severalIrda ? 11 : 4) : 1;
  bool namesAny = false;
  for (const std::string& entry : *rules.table) namesAny = namesAny || !entry.empty();
  if (!namesAny) {
    for (int port = first; port <= 254; ++port) {
      if (!rules.taken(port) && rules.opened(port)) return port;
    }
    return std::nullopt;
  }
  // A peer the table names gets its port, and only a peer the table names gets one: an address
  // table is a list of who may connect.
  for (int port = first; port <= 254; ++port) {
    const std::string& entry = (*rules.table)[static_cast<std::size_t>(port - 1)];
    if (!entry.empty() && entry == peer && !rules.taken(port)) return port;
  }
  return std::nullopt;
}

}  // namespace kiv::zly
