// Which peers may send requests: a list of IPv4 networks, by default the subnets of this host's
// interfaces, plus the loopback network unless a setting takes it out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::db {

class ClientFilter {
 public:
  struct Network {
    std::uint32_t address = 0;  // host byte order
    std::uint32_t mask = 0;
  };

  // allow: "a.b.c.d[/bits]" items separated by commas or blanks; empty for the host's subnets.
  // False when an item cannot be read (the filter then holds the items that could).
  bool Load(std::u16string_view allow, bool allowLoopback);

  // address in host byte order.
  bool Allows(std::uint32_t address) const;
  // The peer of a connected socket; false when it cannot be had or is not IPv4.
  bool AllowsPeerOf(int socket, std::string* peerText) const;

  const std::vector<Network>& Networks() const { return networks_; }

 private:
  std::vector<Network> networks_;
};

}  // namespace kiv::db
