#include "platform/process/debug_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/machine/machine.h"
#include "platform/text/text.h"

namespace kiv::debugout {
std::filesystem::path File() { return kiv::machine::Current().root / "debug-output.log"; }
}  // namespace kiv::debugout

namespace win {

void OutputDebugString(LPCWSTR text) {
  if (text == nullptr) return;
  const std::string bytes = kiv::text::Utf16ToUtf8(text);
  const int fd = ::open(kiv::debugout::File().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
  ::close(fd);
}

}  // namespace win
