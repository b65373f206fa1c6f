// Tests that run programs of a machine as processes: start one with its arguments, wait for its
// exit code, and read the texts of the message boxes it recorded (KIV_MSGBOX_LOG).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/process/process.h"
#include "platform/text/text.h"

namespace kiv::testing {

// The program's process handle (close it, or pass it to ExitCodeOf), 0 when it did not start.
inline win::HANDLE StartProgram(const std::filesystem::path& program, const std::u16string& arguments) {
  const std::u16string path = kiv::text::Utf8ToUtf16(program.string());
  std::u16string line = u"\"" + path + u"\"" + (arguments.empty() ? u"" : u" " + arguments);
  win::STARTUPINFO startup{};
  win::PROCESS_INFORMATION process{};
  if (!win::CreateProcess(path.c_str(), line.data(), nullptr, nullptr, 0, 0, nullptr, nullptr, &startup, &process))
    return 0;
  win::CloseHandle(process.hThread);
  return process.hProcess;
}

// The exit code once the process ends within the bound, else 0xFFFFFFFF.
inline std::uint32_t ExitCodeOf(win::HANDLE process, win::DWORD boundMs = 30000) {
  win::DWORD code = 0xFFFFFFFF;
  if (win::WaitForSingleObject(process, boundMs) == win::WAIT_OBJECT_0) win::GetExitCodeProcess(process, &code);
  return code;
}

// The texts of the boxes recorded in the log, in order.
inline std::vector<std::string> BoxTexts(const std::filesystem::path& log) {
  std::vector<std::string> texts;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::size_t at = line.find("text=\"");
    if (at != std::string::npos) texts.push_back(line.substr(at + 6, line.find('"', at + 6) - at - 6));
  }
  return texts;
}

}  // namespace kiv::testing
