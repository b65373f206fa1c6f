#include "setup/file_change.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/process/process.h"
#include "platform/text/text.h"

namespace kiv::setup {
namespace {

// Read when the library loads. The program it is meant for takes it out of the environment, so
// the programs it starts (the uninstaller, a setup library's helpers) are not killed by a count
// meant for it.
const std::uint32_t killAt = [] {
  const char* text = std::getenv("KIV_SETUP_KILL_AT");
  if (text == nullptr) return std::uint32_t{0};
  std::u16string setting = kiv::text::Utf8ToUtf16(text);
  if (const auto colon = setting.rfind(u':'); colon != std::u16string::npos) {
    const std::u16string self = kiv::text::Utf8ToUtf16(kiv::process::ExecutablePath().filename().string());
    if (!kiv::text::EqualsNoCase(setting.substr(0, colon), self)) return std::uint32_t{0};
    setting.erase(0, colon + 1);
  }
  const std::int32_t n = kiv::text::ParseLong(setting);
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
