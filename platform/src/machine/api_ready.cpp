/*
 * Reports an API set as ready unless its number is in the comma-separated "notready" setting; an
 * empty list makes all ready.
 */
#include "platform/machine/api_ready.h"

#include <charconv>
#include <string>

#include "platform/machine/machine_settings.h"

namespace win {

BOOL IsAPIReady(DWORD apiSet) {
  const std::string list = kiv::machine::ReadSetting("api", "notready");
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    std::size_t first = at;
    while (first < end && list[first] == ' ') ++first;
    DWORD value = 0;
    const auto [stop, ec] = std::from_chars(list.data() + first, list.data() + end, value);
    // With "2, 5", 5 gives FALSE and 3 gives TRUE; an entry without a number is skipped.
    if (ec == std::errc() && value == apiSet) return FALSE;
    at = end + 1;
  }
  return TRUE;
}

}  // namespace win
