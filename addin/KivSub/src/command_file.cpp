#include "command_file.h"

#include <optional>

#include "calltrace/stacklog_wrappers.h"
#include "platform/codepage/codepage.h"

namespace kiv::kivsub {

std::optional<std::string> CommandFileBytes(const std::vector<CommandLine>& lines) {
  std::string bytes;
  for (const CommandLine& line : lines) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i].find_first_of(u",\r\n") != std::u16string::npos) return std::nullopt;
      bool lossy = false;
      const std::string field = kiv::codepage::Utf16ToAnsi(line[i], &lossy);
      if (lossy) return std::nullopt;
      if (i > 0) bytes += ',';
      bytes += field;
    }
    bytes += "\r\n";
  }
  return bytes;
}

std::int32_t WriteWholeFile(const std::u16string& path, const std::string& bytes, std::int32_t createFailed,
                            std::int32_t writeFailed) {
  win::HANDLE file = CreateFile_Log(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                                    win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return createFailed;
  win::DWORD written = 0;
  const bool wrote = win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr) &&
                     written == bytes.size();
  const bool closed = CloseHandle_Log(file) != 0;
  return wrote && closed ? 0 : writeFailed;
}

}  // namespace kiv::kivsub
