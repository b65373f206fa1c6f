#include "termsys/terminal_settings.h"

#include <fstream>

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

namespace kiv::termsys {
namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
  return kiv::text::EqualsNoCase(kiv::text::Utf8ToUtf16(a), kiv::text::Utf8ToUtf16(b));
}

}  // namespace

std::u16string TerminalSetting(std::string_view key, std::u16string_view fallback) {
  std::ifstream in(kiv::machine::Current().root / "machine.ini", std::ios::binary);
  bool inTerminal = false;
  for (std::string line; std::getline(in, line);) {
    const std::string_view text = Trimmed(line);
    if (text.starts_with('[')) {
      inTerminal = SameName(text, "[terminal]");
      continue;
    }
    const auto eq = text.find('=');
    if (inTerminal && eq != std::string_view::npos && SameName(Trimmed(text.substr(0, eq)), key)) {
      return kiv::text::Utf8ToUtf16(Trimmed(text.substr(eq + 1)));
    }
  }
  return std::u16string(fallback);
}

void StartRestart() {
  const std::u16string program = TerminalSetting("restart");
  // Only a host path: the restart program is the simulation's, not a program of the terminal.
  if (program.empty() || program[0] != u'/') return;
  win::STARTUPINFO startup{};
  win::PROCESS_INFORMATION info{};
  if (win::CreateProcess(program.c_str(), nullptr, nullptr, nullptr, false, 0, nullptr, nullptr, &startup, &info)) {
    win::CloseHandle(info.hThread);
    // The caller must not go on with its work while the machine restarts: on a terminal a
    // reset never returns, and what the caller did next would race with the boot.
    win::WaitForSingleObject(info.hProcess, win::INFINITE);
    win::CloseHandle(info.hProcess);
  }
}

}  // namespace kiv::termsys
