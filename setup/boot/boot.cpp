#include "boot.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/handles.h"
#include "platform/clock/wait.h"
#include "platform/files/files.h"
#include "platform/machine/machine.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "setup/delete_tree.h"
#include "setup/file_change.h"
#include "setup/move_into_place.h"

namespace kiv::setup {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::vector<std::u16string> SortedFiles(const std::u16string& folder, std::u16string_view pattern) {
  std::vector<std::u16string> names = FilesIn(folder, pattern);
  std::sort(names.begin(), names.end(),
            [](const std::u16string& a, const std::u16string& b) { return kiv::text::CompareNoCase(a, b) < 0; });
  return names;
}

void RestoreRomFiles() {
  const fs::path rom = kiv::machine::Current().root / "rom" / "Windows";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(rom, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    std::u16string device = u"\\Windows";
    for (const auto& part : fs::relative(it->path(), rom)) device += u"\\" + kiv::text::Utf8ToUtf16(part.string());
    if (win::GetFileAttributes(device.c_str()) != win::INVALID_FILE_ATTRIBUTES) continue;
    CreateFolderLevels(device.substr(0, device.rfind(u'\\')));
    const auto target = kiv::machine::ToHostPath(device);
    if (!target) continue;
    // Through a temporary name, so an interrupted boot leaves the file whole or missing.
    const fs::path temporary = target->string() + ".kivtmp";
    FileChange();
    if (fs::copy_file(it->path(), temporary, fs::copy_options::overwrite_existing, ec)) {
      FileChange();
      fs::rename(temporary, *target, ec);
    }
  }
}

void RunStartupPrograms() {
  const std::u16string folder = kStartupFolderPath;
  for (const auto& name : SortedFiles(folder, u"*")) {
    std::u16string program = folder + u"\\" + name;
    win::STARTUPINFO startup{};
    win::PROCESS_INFORMATION info{};
    if (!win::CreateProcess(program.c_str(), nullptr, nullptr, nullptr, false, 0, nullptr, nullptr, &startup, &info)) {
      continue;
    }
    win::WaitForSingleObject(info.hProcess, win::INFINITE);
    win::CloseHandle(info.hThread);
    win::CloseHandle(info.hProcess);
  }
}

}  // namespace kiv::setup
