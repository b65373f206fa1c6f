#include "kivgene/paths.h"

#include "common/lang.h"
#include "kivgene/run_state.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"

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

void RemoveFolderTree(const std::u16string& folder) {
  if (!PathExists(folder)) return;
  kiv::cmn::KivCmnPC_DeleteFolder(folder.c_str(), u"*");
  win::RemoveDirectory(folder.c_str());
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
