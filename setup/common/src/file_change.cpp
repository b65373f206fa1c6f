#include "setup/file_change.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/text/text.h"

namespace kiv::setup {
namespace {

// Read when the library loads and taken out of the environment, so the programs this process
// starts (the uninstaller, a setup library's helpers) are not killed by a count meant for it.
const std::uint32_t killAt = [] {
  const char* text = std::getenv("KIV_SETUP_KILL_AT");
  if (text == nullptr) return std::uint32_t{0};
  const std::int32_t n = kiv::text::ParseLong(kiv::text::Utf8ToUtf16(text));
  ::unsetenv("KIV_SETUP_KILL_AT");
  return n > 0 ? static_cast<std::uint32_t>(n) : std::uint32_t{0};
}();

}  // namespace

void FileChange() {
  static std::atomic<std::uint32_t> calls{0};
  // _exit: no destructors or buffered writes run, as with a real kill.
  if (killAt != 0 && ++calls == killAt) ::_exit(137);
}

}  // namespace kiv::setup
