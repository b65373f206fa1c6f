/*
 * Keeps a log of the stack's calls as plain text lines in a file under the machine root, and
 * answers questions by reading it back. Record appends a line, Journal rereads the whole file on
 * each call, and StackStarts counts within what Journal returns. Nothing is held in memory between
 * calls, so lines recorded by one process can be read by another that has the same root.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "rtapi/world.h"
#include "stack.h"

namespace kiv::rtapi {

std::filesystem::path JournalFile() { return kiv::machine::Current().root / "rt_api" / "journal.log"; }

void Record(std::string_view line) {
  const auto file = JournalFile();
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string text(line);
  text += '\n';
  // One write per line, so lines of several processes never mix.
  [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
  ::close(fd);
}

std::vector<std::string> Journal() {
  std::vector<std::string> lines;
  std::ifstream in(JournalFile());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int StackStarts() {
  int starts = 0;
  // The whole line has to equal this text, so changing how that call is recorded would make the
  // count drop to 0.
  for (const auto& line : Journal()) starts += line == "rx_sdk_init()" ? 1 : 0;
  return starts;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string Utf8(std::u16string_view text) { return kiv::text::Utf16ToUtf8(text); }

}  // namespace kiv::rtapi
