#include "kivgene/paths.h"

#include "kivgene/run_state.h"
#include "platform/pathstr.h"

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

}  // namespace kiv::gene
