// The address by which peers on the network reach this host (every simulated machine of the
// host shares it).
#pragma once

#include <string>

namespace kiv::machine {

// The first IPv4 address of a network interface that is up and is no loopback, as dotted text:
// a loopback address is none a terminal could reach. Empty when there is none.
std::u16string HostIPv4Address();

}  // namespace kiv::machine
