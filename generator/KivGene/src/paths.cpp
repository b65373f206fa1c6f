#include "kivgene/paths.h"

#include <algorithm>
#include <filesystem>

#include "kivgene/run_state.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"
#include "platform/text/text.h"

namespace kiv::gene {

std::u16string JoinPath(std::u16string_view base, std::initializer_list<std::u16string_view> parts) {
  std::u16string path(base);
  for (const std::u16string_view part : parts) path = kiv::path::Append(path, part);
  return path;
}

std::u16string WorkFolder() { return JoinPath(CurrentRun().userData, {u"WORK"}); }

std::u16string HtsendFolder(std::u16string_view terminalType) {
  return JoinPath(CurrentRun().userData, {u"WORK", u"HTSEND", terminalType});
}

std::u16string AppSheetIniPath() {
  const RunState& run = CurrentRun();
  return JoinPath(run.system, {u"GENEMAN", run.currentType, run.templateLanguage, u"APPINI", u"AppSheet.ini"});
}

std::u16string AppIniFolder() {
  const RunState& run = CurrentRun();
  return JoinPath(run.userData, {u"SPEC", run.appIni, run.currentType});
}

std::u16string MakeAppIniFolder() {
  const RunState& run = CurrentRun();
  std::u16string folder = run.userData;
  for (const std::u16string_view level : {std::u16string_view(u"SPEC"), std::u16string_view(run.appIni),
                                          std::u16string_view(run.currentType)}) {
    folder = JoinPath(folder, {level});
    win::CreateDirectory(folder.c_str(), nullptr);
  }
  return folder;
}

bool PathExists(const std::u16string& path) {
  return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES;
}

bool FitsPathLimit(std::u16string_view windowsPath) {
  const std::optional<std::u16string> full = kiv::machine::FullWindowsPath(windowsPath);
  return full && full->size() < win::MAX_PATH;
}

void RemoveFolderTree(const std::u16string& folder) {
  // By host path, so that a tree too deep for the MAX_PATH helpers still goes whole; the
  // folder itself as a link is removed, never followed.
  const auto host = kiv::machine::Resolve(folder, nullptr, kiv::machine::Follow::No);
  if (!host || host->isRoot) return;
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(host->path, error);
  if (error) return;
  // A file of that name is no folder: it stays.
  if (std::filesystem::is_symlink(status)) std::filesystem::remove(host->path, error);
  else if (std::filesystem::is_directory(status)) std::filesystem::remove_all(host->path, error);
}

namespace {

bool EndsWithNoCase(std::u16string_view name, std::u16string_view tail) {
  return name.size() >= tail.size() && kiv::text::EqualsNoCase(name.substr(name.size() - tail.size()), tail);
}

// The temporary file of an atomic replacement of target: "." + the target's name + "." +
// eight lower-case letters or digits.
bool IsTemporaryOf(std::u16string_view entry, std::u16string_view target) {
  constexpr std::size_t kTail = 9;  // "." and eight characters
  if (entry.size() < 1 + target.size() + kTail || entry.front() != u'.') return false;
  const std::u16string_view tail = entry.substr(entry.size() - kTail);
  if (tail.front() != u'.') return false;
  for (const char16_t c : tail.substr(1)) {
    if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))) return false;
  }
  const std::u16string_view name = entry.substr(1, entry.size() - 1 - kTail);
  return target.empty() ? !name.empty() : kiv::text::EqualsNoCase(name, target);
}

// Calls visit(host path, name) for each regular file or link directly in folder.
template <class Visit>
void ForEachFileIn(const std::u16string& folder, Visit visit) {
  const auto host = kiv::machine::Resolve(folder);
  if (!host) return;
  std::error_code error;
  for (std::filesystem::directory_iterator it(host->path, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::file_status status = it->symlink_status(error);
    if (error) break;
    if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status)) continue;
    visit(it->path(), kiv::text::Utf8ToUtf16(it->path().filename().string()));
  }
}

}  // namespace

std::vector<std::u16string> FileNamesIn(const std::u16string& folder, std::u16string_view extension) {
  std::vector<std::u16string> names;
  ForEachFileIn(folder, [&](const std::filesystem::path&, const std::u16string& name) {
    if (EndsWithNoCase(name, extension)) names.push_back(name);
  });
  return names;
}

void DeleteFilesEndingIn(const std::u16string& folder, std::u16string_view extension) {
  ForEachFileIn(folder, [&](const std::filesystem::path& host, const std::u16string& name) {
    if (!EndsWithNoCase(name, extension)) return;
    std::error_code ignored;
    std::filesystem::remove(host, ignored);
  });
}

void SweepTemporaries(const std::u16string& folder, const std::vector<std::u16string>& targets) {
  ForEachFileIn(folder, [&](const std::filesystem::path& host, const std::u16string& name) {
    const bool temporary =
        targets.empty() ? IsTemporaryOf(name, u"")
                        : std::any_of(targets.begin(), targets.end(),
                                      [&](const std::u16string& target) { return IsTemporaryOf(name, target); });
    if (!temporary) return;
    std::error_code ignored;
    std::filesystem::remove(host, ignored);
  });
}

bool SwapInFolder(const std::u16string& assembled, const std::u16string& target, const std::u16string& parked) {
  const bool hadTarget = PathExists(target);
  if (hadTarget && !win::MoveFile(target.c_str(), parked.c_str())) {
    RemoveFolderTree(assembled);
    return false;
  }
  if (!win::MoveFile(assembled.c_str(), target.c_str())) {
    if (hadTarget) win::MoveFile(parked.c_str(), target.c_str());
    RemoveFolderTree(assembled);
    return false;
  }
  RemoveFolderTree(parked);
  return true;
}

}  // namespace kiv::gene
