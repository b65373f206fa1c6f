/*
 * Writes one prefixed UTF-8 line to standard error, unbuffered; a failed write is ignored, so
 * logging never disturbs drawing.
 */
#include "screens/screen_log.h"

#include <unistd.h>

#include <string>

#include "platform/text/text.h"

namespace kiv::app {

void ScreenLog(std::u16string_view text) {
  const std::string line = "KivApp: " + kiv::text::Utf16ToUtf8(text) + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace kiv::app
