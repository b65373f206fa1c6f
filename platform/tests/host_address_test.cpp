/*
 * Compares the reported host address with the interface list from getifaddrs, so no expected
 * address is written down; an empty result skips the test.
 */
#include "platform/machine/host_address.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <string>

#include "platform/text/text.h"

namespace {

// Whatever the host's interfaces, the address is one of an interface that is up, never loopback.
TEST(HostIPv4Address, AnUpInterfaceThatIsNoLoopback) {
  const std::string address = kiv::text::Utf16ToUtf8(kiv::machine::HostIPv4Address());
  if (address.empty()) GTEST_SKIP() << "no network interface but loopback";
  in_addr parsed{};
  ASSERT_EQ(::inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
  EXPECT_NE(ntohl(parsed.s_addr) >> 24, 127u);
  ifaddrs* list = nullptr;
  ASSERT_EQ(::getifaddrs(&list), 0);
  bool found = false;
  // An entry may have no address, so the null test comes before the family is read.
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    if (entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET && (entry->ifa_flags & IFF_UP) != 0 &&
        reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr == parsed.s_addr)
      found = true;
  ::freeifaddrs(list);
  EXPECT_TRUE(found) << address;
}

}  // namespace
