#include "kivapp/runtime_log.h"

#include <cstdio>
#include <string>

#include "platform/text/text.h"

namespace kiv::app {

void KivLog(std::u16string_view line) {
  const std::string text = "KivApp: " + kiv::text::Utf16ToUtf8(line) + "\n";
  // One write per line, so that lines of several threads or processes do not mix.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace kiv::app
