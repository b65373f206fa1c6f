#include "setup/file_change.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/text/text.h"

namespace kiv::setup {
namespace {

std::uint32_t KillAt() {
  static const std::uint32_t at = [] {
    const char* text = std::getenv("KIV_SETUP_KILL_AT");
    if (text == nullptr) return std::uint32_t{0};
    const std::u16string wide = kiv::text::Utf8ToUtf16(text);
    const std::int32_t n = kiv::text::ParseLong(wide);
    return n > 0 ? static_cast<std::uint32_t>(n) : std::uint32_t{0};
  }();
  return at;
}

}  // namespace

void FileChange() {
  static std::atomic<std::uint32_t> calls{0};
  const std::uint32_t at = KillAt();
  // _exit: no destructors or buffered writes run, as with a real kill.
  if (at != 0 && ++calls == at) ::_exit(137);
}

}  // namespace kiv::setup
