#include "kivdb/client_filter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/text/text.h"

namespace kiv::db {
namespace {

constexpr ClientFilter::Network kLoopback{0x7F000000u, 0xFF000000u};

std::uint32_t MaskOfBits(int bits) { return bits <= 0 ? 0 : bits >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - bits)) - 1); }

bool ParseNetwork(const std::string& item, ClientFilter::Network& out) {
  const std::size_t slash = item.find('/');
  in_addr address{};
  if (::inet_pton(AF_INET, item.substr(0, slash).c_str(), &address) != 1) return false;
  int bits = 32;
  if (slash != std::string::npos) {
    const std::string digits = item.substr(slash + 1);
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    bits = std::stoi(digits);
    if (bits > 32) return false;
  }
  out.mask = MaskOfBits(bits);
  out.address = ntohl(address.s_addr) & out.mask;
  return true;
}

std::vector<ClientFilter::Network> InterfaceSubnets() {
  std::vector<ClientFilter::Network> subnets;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return subnets;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    const std::uint32_t address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    const std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
    // Loopback is its own setting.
    if ((address & kLoopback.mask) == kLoopback.address) continue;
    subnets.push_back({address & mask, mask});
  }
  ::freeifaddrs(list);
  return subnets;
}

}  // namespace

bool ClientFilter::Load(std::u16string_view allow, bool allowLoopback) {
  networks_.clear();
  bool readable = true;
  const std::string text = kiv::text::Utf16ToUtf8(allow);
  std::string item;
  bool any = false;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (c == ',' || c == ' ' || c == '\t') {
      if (!item.empty()) {
        any = true;
        Network network;
        if (ParseNetwork(item, network)) {
          networks_.push_back(network);
        } else {
          readable = false;
        }
      }
      item.clear();
    } else {
      item += c;
    }
  }
  if (!any) networks_ = InterfaceSubnets();
  if (allowLoopback) networks_.push_back(kLoopback);
  return readable;
}

bool ClientFilter::Allows(std::uint32_t address) const {
  for (const Network& network : networks_) {
    if ((address & network.mask) == network.address) return true;
  }
  return false;
}

bool ClientFilter::AllowsPeerOf(int socket, std::string* peerText) const {
  sockaddr_in peer{};
  socklen_t length = sizeof peer;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET) {
    if (peerText != nullptr) *peerText = "?";
    return false;
  }
  if (peerText != nullptr) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    *peerText = text;
  }
  return Allows(ntohl(peer.sin_addr.s_addr));
}

}  // namespace kiv::db
