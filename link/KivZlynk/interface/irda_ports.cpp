#include "irda_ports.h"

namespace kiv::zly {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<int> ChooseIrdaPort(std::string_view deviceName, const IrdaPortRules& rules) {
  auto usable = [&](int port) { return !rules.taken(port) && rules.opened(port); };
  if (rules.allInterfaces && !rules.ipTableGiven && !rules.tableGiven) {
    for (int port = 3; port <= 10; ++port)
      if (usable(port)) return port;
    return std::nullopt;
  }
  std::optional<int> firstEmpty;
  for (int port = rules.allInterfaces ? 3 : 1; port <= 128; ++port) {
    const std::string entry =
        port - 1 < static_cast<int>(kDeviceTableSize) ? (*rules.table)[static_cast<std::size_t>(port - 1)] : "";
    if (!entry.empty() && SameName(entry, deviceName)) {
      // A device the table names gets its own port or none.
      if (usable(port)) return port;
      return std::nullopt;
    }
    if (entry.empty() && !firstEmpty && usable(port)) firstEmpty = port;
  }
  return firstEmpty;
}

}  // namespace kiv::zly
