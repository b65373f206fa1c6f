#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <array>
#include <memory>

#include "kivgene/services.h"
#include "kivgene/settings.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

struct InterfaceListDeleter {
  void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

}  // namespace

std::u16string KivGene_GetHostAddress() {
  if (std::u16string configured = ReadHostAddressSetting(); !configured.empty()) return configured;
  ifaddrs* raw = nullptr;
  if (getifaddrs(&raw) == 0) {
    const std::unique_ptr<ifaddrs, InterfaceListDeleter> list(raw);
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
      if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
      const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
      std::array<char, INET_ADDRSTRLEN> text{};
      if (inet_ntop(AF_INET, &address->sin_addr, text.data(), text.size()) == nullptr) continue;
      return kiv::text::Utf8ToUtf16(text.data());
    }
  }
  return u"127.0.0.1";
}

}  // namespace kiv::gene
