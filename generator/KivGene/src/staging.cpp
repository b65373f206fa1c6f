#include "kivgene/staging.h"

#include "common/file_ops.h"
#include "common/lang.h"
#include "kivgene/exit_codes.h"
#include "kivgene/menu_template.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/trace.h"
#include "platform/files/files.h"

namespace kiv::gene {
namespace {

// Beside INI in the type folder: a copy of a type folder (DEVICE_COPY) never takes them along
// since they exist only while a set is assembled.
constexpr std::u16string_view kAssembling = u"~INI.new";
constexpr std::u16string_view kParked = u"~INI.old";

// Work folders of a type folder's copy, beside HTSEND so that no terminal type can be named
// alike.
constexpr std::u16string_view kCopyFolder = u"~KivGeneCopy";
constexpr std::u16string_view kReplacedFolder = u"~KivGeneReplaced";

bool MakeFolder(const std::u16string& folder) {
  win::CreateDirectory(folder.c_str(), nullptr);
  const win::DWORD attributes = win::GetFileAttributes(folder.c_str());
  return attributes != win::INVALID_FILE_ATTRIBUTES && (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::u16string StagingFolder(std::u16string_view terminalType) {
  return JoinPath(HtsendFolder(terminalType), {u"INI"});
}

std::int32_t KivGene_StageIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_StageIni", u"");
  const std::u16string typeFolder = HtsendFolder(CurrentRun().currentType);
  const std::u16string assembling = JoinPath(typeFolder, {kAssembling});
  const std::u16string parked = JoinPath(typeFolder, {kParked});
  RemoveFolderTree(assembling);
  RemoveFolderTree(parked);
  const bool assembled = MakeFolder(WorkFolder()) && MakeFolder(JoinPath(WorkFolder(), {u"HTSEND"})) &&
                         MakeFolder(typeFolder) && MakeFolder(assembling) &&
                         kiv::cmn::Kiv_CopyFindFile(TemplateIniFolder().c_str(), u"*.ini", assembling.c_str()) != 0 &&
                         kiv::cmn::Kiv_CopyFindFile(AppIniFolder().c_str(), u"*.ini", assembling.c_str()) != 0;
  if (!assembled) RemoveFolderTree(assembling);
  const std::int32_t result =
      assembled && SwapInFolder(assembling, StagingFolder(CurrentRun().currentType), parked) ? kOk : kStagingCopy;
  KIVGENE_TRACE_END(u"%d", result);
  return result;
}

bool CopyStaging(std::u16string_view source, std::u16string_view target) {
  const std::u16string copy = JoinPath(WorkFolder(), {kCopyFolder});
  const std::u16string replaced = JoinPath(WorkFolder(), {kReplacedFolder});
  RemoveFolderTree(copy);
  RemoveFolderTree(replaced);
  if (kiv::cmn::KivCmnPC_CopyFolder(HtsendFolder(source).c_str(), copy.c_str()) == 0) {
    RemoveFolderTree(copy);
    return false;
  }
  return SwapInFolder(copy, HtsendFolder(target), replaced);
}

std::vector<std::u16string> StagingPlaces(std::u16string_view terminalType) {
  const std::u16string typeFolder = HtsendFolder(terminalType);
  return {JoinPath(typeFolder, {kAssembling}), StagingFolder(terminalType), JoinPath(typeFolder, {kParked})};
}

std::vector<std::u16string> CopyPlaces() {
  return {JoinPath(WorkFolder(), {kCopyFolder, u"INI"}), JoinPath(WorkFolder(), {kReplacedFolder, u"INI"})};
}

void RemoveStaging() {
  const std::u16string typeFolder = HtsendFolder(CurrentRun().currentType);
  RemoveFolderTree(JoinPath(typeFolder, {kAssembling}));
  RemoveFolderTree(StagingFolder(CurrentRun().currentType));
}

}  // namespace kiv::gene
