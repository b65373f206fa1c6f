#include "cab_copy.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "calltrace/stacklog_wrappers.h"
#include "common/product_version.h"
#include "platform/files/files.h"
#include "setup/file_change.h"
#include "setup/version_text.h"

namespace kiv::setup {
namespace {

std::u16string Join(const std::u16string& folder, std::u16string_view name) { return folder + u"\\" + std::u16string(name); }

struct Found {
  std::u16string name;
  win::FILETIME created;
};

// The files (not folders) of a folder matching a pattern, listed whole before anything changes.
std::vector<Found> Files(const std::u16string& folder, std::u16string_view pattern) {
  std::vector<Found> files;
  win::WIN32_FIND_DATA data{};
  const win::HANDLE find = FindFirstFile_Log(Join(folder, pattern).c_str(), &data);
  if (find == win::INVALID_HANDLE_VALUE) return files;
  do {
    if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) files.push_back({data.cFileName, data.ftCreationTime});
  } while (FindNextFile_Log(find, &data));
  FindClose_Log(find);
  return files;
}

bool Exists(const std::u16string& path) { return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

// Copies over the destination file, its read-only attribute cleared first. The platform's copy
// goes through a temporary file renamed into place, so a kill leaves the old file or the new.
bool CopyOver(const std::u16string& source, const std::u16string& destination) {
  if (const win::DWORD attributes = win::GetFileAttributes(destination.c_str());
      attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_READONLY) != 0) {
    FileChange();
    SetFileAttributes_Log(destination.c_str(), attributes & ~win::FILE_ATTRIBUTE_READONLY);
  }
  FileChange();
  return CopyFile_Log(source.c_str(), destination.c_str(), false);
}

// Old cabinets of earlier versions that the new installation replaces under other names.
constexpr std::array<std::u16string_view, 6> kOldCabinets = {u"ja_Vorda.ARMV4I.CAB", u"Bezel.ARMV4I.CAB", u"Vorq_*.CAB",
                                                             u"Bezel_*.CAB",         u"Vorq_*.*CAB",      u"Bezel_*.*CAB"};
// Japanese-only cabinets, deleted on a terminal of another language.
constexpr std::array<std::u16string_view, 4> kJapaneseCabinets = {u"LaserVRQ3J.101.CAB", u"USBClientVRQ3J.130.CAB",
                                                                  u"ja_LzrReadLib.ARMV4I.CAB", u"ja_PictorLib.ARMV4I.CAB"};

void DeleteMatching(const std::u16string& folder, std::u16string_view pattern) {
  for (const auto& file : Files(folder, pattern)) {
    FileChange();
    DeleteFile_Log(Join(folder, file.name).c_str());
  }
}

}  // namespace

int CopyCheckStrVer(const std::u16string& destination, const std::u16string& name) {
  const auto version = CabinetVersion(name);
  if (!version) return -1;
  std::int32_t highest = 0;
  for (const auto& file : Files(destination, CabinetVersionPattern(name))) {
    highest = std::max(highest, CabinetVersion(file.name).value_or(0));
  }
  return highest < *version ? 1 : 0;
}

int CopyCheckFileVer(const std::u16string& source, const std::u16string& destination) {
  if (!Exists(destination)) return 1;
  std::array<char16_t, kiv::cmn::kProductVersionCapacity> sourceVersion{}, destinationVersion{};
  if (kiv::cmn::Kiv_GetProductVersion(source.c_str(), sourceVersion.data()) != 1 ||
      kiv::cmn::Kiv_GetProductVersion(destination.c_str(), destinationVersion.data()) != 1) {
    return -1;
  }
  return CompareVersion(sourceVersion.data(), destinationVersion.data()) > 0 ? 1 : 0;
}

int CopyCheckFileDate(const std::u16string& source, const std::u16string& destination) {
  if (!Exists(destination)) return 1;
  const auto created = [](const std::u16string& path) -> std::optional<win::FILETIME> {
    win::WIN32_FIND_DATA data{};
    const win::HANDLE find = win::FindFirstFile(path.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return std::nullopt;
    win::FindClose(find);
    return data.ftCreationTime;
  };
  const auto from = created(source), to = created(destination);
  if (!from || !to) return -1;
  return CompareFileTime_Log(&*from, &*to) > 0 ? 1 : 0;
}

bool CheckVer(const std::u16string& sourceFolder, const std::u16string& destinationFolder, const std::u16string& name) {
  const std::u16string source = Join(sourceFolder, name), destination = Join(destinationFolder, name);
  int answer = CopyCheckStrVer(destinationFolder, name);
  if (answer == -1) answer = CopyCheckFileVer(source, destination);
  if (answer == -1) answer = CopyCheckFileDate(source, destination);
  return answer == 1;
}

bool CabCopy(const std::u16string& patch, const std::u16string& app, const std::u16string& destination,
             bool japaneseSystem, const std::function<void(int)>& progress) {
  progress(20);
  for (const auto& file : Files(patch, u"*")) {
    if (!CheckVer(patch, destination, file.name)) continue;
    if (!CopyOver(Join(patch, file.name), Join(destination, file.name))) return false;
  }

  progress(40);
  for (const auto pattern : kOldCabinets) DeleteMatching(destination, pattern);
  if (!japaneseSystem) {
    for (const auto pattern : kJapaneseCabinets) DeleteMatching(destination, pattern);
  }

  progress(60);
  int percent = 60;
  for (const auto& file : Files(app, u"*")) {
    if (!CopyOver(Join(app, file.name), Join(destination, file.name))) return false;
    if (percent < 80) {
      percent += 10;
      progress(percent);
    }
  }
  return true;
}

}  // namespace kiv::setup
