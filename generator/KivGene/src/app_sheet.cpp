#include "kivgene/app_sheet.h"

#include "kivgene/paths.h"
#include "kivgene/profile_value.h"
#include "kivgene/run_state.h"

namespace kiv::gene {
namespace {

std::u16string AddField(std::u16string_view key) {
  if (CurrentRun().extraFieldSwitch == 0) return {};
  return KivGene_GetAppSheetString(u"ADD_FIELD", key);
}

}  // namespace

std::u16string KivGene_GetAppSheetString(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view defaultText) {
  return ReadInputValue(AppSheetIniPath(), section, key, defaultText);
}

std::u16string KivGene_GetAddFieldName() { return AddField(u"NAME"); }

std::u16string KivGene_GetAddFieldSize() { return AddField(u"SIZE"); }

std::u16string KivGene_GetAddFieldData() { return AddField(u"DATA"); }

}  // namespace kiv::gene
