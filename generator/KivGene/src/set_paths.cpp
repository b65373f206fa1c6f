#include "kivgene/set_paths.h"

#include <string>
#include <vector>

#include "kivgene/exit_codes.h"
#include "kivgene/menu_template.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/settings.h"
#include "kivgene/staging.h"
#include "kivgene/trace.h"
#include "platform/base/types.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

struct Place {
  std::u16string folder;
  const std::vector<std::u16string>* names;
};

}  // namespace

bool HasApplicationIni(const CKivSheet& sheet) {
  return !sheet.IsExecSheet() && !sheet.IsSubMenuMark() && KivGene_GetSheetMark(sheet.name) == 0;
}

std::int32_t KivGene_CheckSetPaths() {
  const RunState& run = CurrentRun();
  std::vector<std::u16string> generated(kGeneratedSetFiles.begin(), kGeneratedSetFiles.end());
  for (const auto& sheet : run.sheets) {
    if (HasApplicationIni(*sheet)) generated.push_back(sheet->name + u".ini");
  }
  std::vector<std::u16string> staged = generated;
  for (std::u16string& name : FileNamesIn(TemplateIniFolder(), u".ini")) staged.push_back(std::move(name));

  std::vector<Place> places{{AppIniFolder(), &generated}};
  for (std::u16string& folder : StagingPlaces(run.currentType)) places.push_back({std::move(folder), &staged});
  for (const DeviceCopy& copy : ReadDeviceCopies()) {
    if (!kiv::text::EqualsNoCase(copy.source, run.currentType)) continue;
    places.push_back({StagingFolder(copy.target), &staged});
    for (std::u16string& folder : CopyPlaces()) places.push_back({std::move(folder), &staged});
  }
  for (const Place& place : places) {
    for (const std::u16string& name : *place.names) {
      const std::u16string path = JoinPath(place.folder, {name});
      if (FitsPathLimit(path)) continue;
      KIVGENE_TRACE_LINE(u" : %s is longer than the %u characters a path of the set may have", path.c_str(),
                         static_cast<unsigned>(win::MAX_PATH - 1));
      return kAppIniCreate;
    }
  }
  return kOk;
}

}  // namespace kiv::gene
