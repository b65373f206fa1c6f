/*
 * Decides file by file whether a staged cabinet replaces what the destination folder holds, and
 * carries out the copying and deleting. CabCopy drives it: patches go through CheckVer, which asks
 * up to three checks in turn (version in the name, product version, creation time), then old
 * cabinets are deleted, then the APP files are copied without a check. Each check answers 1, 0 or
 * -1, and -1 passes the question on to the next. FileChange() is called ahead of each change to a
 * file, and a failed copy ends the run at once, leaving the files already copied in place.
 */
#include "cab_copy.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "calltrace/stacklog_wrappers.h"
#include "common/product_version.h"
#include "platform/files/files.h"
#include "setup/file_change.h"
#include "setup/version_text.h"
#include "traced.h"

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
    // The creation time kept here is that of the listing; CopyCheckFileDate looks the time up
    // afresh.
    if ((data.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0) files.push_back({data.cFileName, data.ftCreationTime});
  } while (FindNextFile_Log(find, &data));
  FindClose_Log(find);
  return files;
}

// True for a folder of that name as well, since only the attributes are asked for.
bool Exists(const std::u16string& path) { return win::GetFileAttributes(path.c_str()) != win::INVALID_FILE_ATTRIBUTES; }

// Copies over the destination file, its read-only attribute cleared first. The platform's copy
// goes through a temporary file renamed into place, so a kill leaves the old file or the new.
bool CopyOver(const std::u16string& source, const std::u16string& destination) {
  if (const win::DWORD attributes = win::GetFileAttributes(destination.c_str());
      attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_READONLY) != 0) {
    FileChange();
    // Only the read-only bit is taken away; the other attributes stay as they were.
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
    // The result is not looked at: a cabinet that cannot be deleted stays, and the run goes on.
    DeleteFile_Log(Join(folder, file.name).c_str());
  }
}

}  // namespace

int GetMaxVersionCAB(const std::u16string& destination, const std::u16string& pattern) {
  Traced trace(__LINE__, u"KivHInst__GetMaxVersionCAB", u"%s, %s", destination.c_str(), pattern.c_str());
  std::int32_t highest = 0;
  // Names in which CabinetVersion finds no version count as 0, so they cannot raise the maximum.
  for (const auto& file : Files(destination, pattern)) highest = std::max(highest, CabinetVersion(file.name).value_or(0));
  return trace.result = highest;
}

int CopyCheckStrVer(const std::u16string& destination, const std::u16string& name) {
  Traced trace(__LINE__, u"KivHInst__CopyCheckStrVer", u"%s, %s", destination.c_str(), name.c_str());
  const auto version = CabinetVersion(name);
  if (!version) return trace.result = -1;
  return trace.result = GetMaxVersionCAB(destination, CabinetVersionPattern(name)) < *version ? 1 : 0;
}

// Wraps the comparison so that it gets its own node in the call trace.
int CompareVersionTraced(const std::u16string& a, const std::u16string& b) {
  Traced trace(__LINE__, u"KivHInst__CompareVersion", u"%s, %s", a.c_str(), b.c_str());
  return trace.result = CompareVersion(a, b);
}

// A missing destination means copy, before any version is read. With both files present, both must
// yield a product version, or the answer is -1. Versions compare part by part, so 1.10 is newer
// than 1.2; equal versions give 0.
int CopyCheckFileVer(const std::u16string& source, const std::u16string& destination) {
  Traced trace(__LINE__, u"KivHInst__CopyCheckFileVer", u"%s, %s", source.c_str(), destination.c_str());
  if (!Exists(destination)) return trace.result = 1;
  std::array<char16_t, kiv::cmn::kProductVersionCapacity> sourceVersion{}, destinationVersion{};
  if (kiv::cmn::Kiv_GetProductVersion(source.c_str(), sourceVersion.data()) != 1 ||
      kiv::cmn::Kiv_GetProductVersion(destination.c_str(), destinationVersion.data()) != 1) {
    return trace.result = -1;
  }
  return trace.result = CompareVersionTraced(sourceVersion.data(), destinationVersion.data()) > 0 ? 1 : 0;
}

int CopyCheckFileDate(const std::u16string& source, const std::u16string& destination) {
  Traced trace(__LINE__, u"KivHInst__CopyCheckFileDate", u"%s, %s", source.c_str(), destination.c_str());
  if (!Exists(destination)) return trace.result = 1;
  // A search for the exact path serves only to read the creation time, so the handle is closed
  // after its first entry.
  const auto created = [](const std::u16string& path) -> std::optional<win::FILETIME> {
    win::WIN32_FIND_DATA data{};
    const win::HANDLE find = win::FindFirstFile(path.c_str(), &data);
    if (find == win::INVALID_HANDLE_VALUE) return std::nullopt;
    win::FindClose(find);
    return data.ftCreationTime;
  };
  const auto from = created(source), to = created(destination);
  if (!from || !to) return trace.result = -1;
  // Strictly later only: two files created at the same time keep the destination.
  return trace.result = CompareFileTime_Log(&*from, &*to) > 0 ? 1 : 0;
}

bool CheckVer(const std::u16string& sourceFolder, const std::u16string& destinationFolder, const std::u16string& name) {
  Traced trace(__LINE__, u"KivHInst__CheckVer", u"%s, %s, %s", sourceFolder.c_str(), destinationFolder.c_str(), name.c_str());
  const std::u16string source = Join(sourceFolder, name), destination = Join(destinationFolder, name);
  // The order matters: a later check runs only on -1, so a 0 from the name check is final even if
  // the product version or the date would favour the source. If all three give -1, the comparison
  // with 1 below makes it no copy.
  int answer = CopyCheckStrVer(destinationFolder, name);
  if (answer == -1) answer = CopyCheckFileVer(source, destination);
  if (answer == -1) answer = CopyCheckFileDate(source, destination);
  return (trace.result = answer) == 1;
}

namespace {

// PATCH files: each only when newer than the destination's.
bool PatchCopy(const std::u16string& patch, const std::u16string& destination) {
  Traced trace(__LINE__, u"KivHInst__PatchCopy", u"%s, %s", patch.c_str(), destination.c_str());
  for (const auto& file : Files(patch, u"*")) {
    // A patch that is not newer is skipped and does not count as a failure.
    if (!CheckVer(patch, destination, file.name)) continue;
    if (!CopyOver(Join(patch, file.name), Join(destination, file.name))) return false;
  }
  trace.result = 1;
  return true;
}

// APP files: always, the progress growing by 10 per file while below 80.
bool AppCopy(const std::u16string& app, const std::u16string& destination, const std::function<void(int)>& progress) {
  Traced trace(__LINE__, u"KivHInst__AppCopy", u"%s, %s", app.c_str(), destination.c_str());
  // Starts at the 60 that CabCopy has just shown. With three files the first reports 70, the
  // second 80 and the third nothing.
  int percent = 60;
  for (const auto& file : Files(app, u"*")) {
    if (!CopyOver(Join(app, file.name), Join(destination, file.name))) return false;
    if (percent < 80) {
      percent += 10;
      progress(percent);
    }
  }
  trace.result = 1;
  return true;
}

}  // namespace

bool CabCopy(const std::u16string& patch, const std::u16string& app, const std::u16string& destination,
             bool japaneseSystem, const std::function<void(int)>& progress) {
  Traced trace(__LINE__, u"KivHInst__CABCopy", u"%s, %s, %s", patch.c_str(), app.c_str(), destination.c_str());
  progress(20);
  if (!PatchCopy(patch, destination)) return false;

  progress(40);
  // Must come before the APP files are copied: a new Vorq_App.CAB matches Vorq_*.CAB and would be
  // deleted again if the steps were swapped.
  for (const auto pattern : kOldCabinets) DeleteMatching(destination, pattern);
  if (!japaneseSystem) {
    for (const auto pattern : kJapaneseCabinets) DeleteMatching(destination, pattern);
  }

  progress(60);
  if (!AppCopy(app, destination, progress)) return false;
  trace.result = 1;
  return true;
}

}  // namespace kiv::setup
