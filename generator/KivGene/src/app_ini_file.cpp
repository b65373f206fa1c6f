#include "kivgene/app_ini_file.h"

#include <optional>
#include <string>

#include "kivgene/app_ini_checks.h"
#include "kivgene/app_ini_controls.h"
#include "kivgene/app_ini_exec.h"
#include "kivgene/app_ini_field_rules.h"
#include "kivgene/app_ini_frame.h"
#include "kivgene/app_ini_lookup.h"
#include "kivgene/app_ini_outputs.h"
#include "kivgene/app_ini_pages.h"
#include "kivgene/app_ini_scan.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/data_sheet_entry.h"
#include "kivgene/exit_codes.h"
#include "kivgene/run_state.h"
#include "kivgene/trace.h"
#include "platform/codepage/format.h"
#include "platform/profile/profile.h"

namespace kiv::gene {

std::int32_t KivGene_BuildAppIni(const CKivSheet& sheet, CKivGeneMan& model, AppIniText& out) {
  KivGene_PrintVER(out);
  KivGene_PrintFONT(out);
  KivGene_PrintCOLOR(out, sheet, model);
  KivGene_PrintBITMAP(out, model);
  KivGene_PrintDIALOG(out, model);
  KivGene_PrintIMGLABEL(out, sheet);
  KivGene_PrintIMGBTN(out, model);
  KivGene_PrintSTATIC(out, model);
  KivGene_PrintLABEL(out, model);
  KivGene_PrintEDIT(out, model);
  KivGene_PrintLISTCTRL(out);
  KivGene_PrintFOCUS(out, model);
  KivGene_PrintPAGE(out, model);
  KivGene_PrintINIT(out, model);
  KivGene_PrintFORMAT(out, model);
  KivGene_PrintSCAN(out, model);
  KivGene_PrintASSIST(out, model);
  KivGene_PrintCHECK(out, model);
  KivGene_PrintLOOKUP(out, model);
  KivGene_PrintSELECT(out, model);
  // Outputs that cannot be written soundly leave the old file in place.
  if (const std::int32_t result = KivGene_PrintOUTPUT(out, model); result != kOk) return result;
  KivGene_PrintENTRY(out);
  KivGene_PrintFIELD(out, model);
  KivGene_PrintEtc(out, model);
  out.EmptyLine();
  return kOk;
}

std::int32_t KivGene_OutAppIni(const CKivSheet& sheet, CKivGeneMan& model) {
  AppIniText out;
  const std::int32_t result = KivGene_BuildAppIni(sheet, model, out);
  return result != kOk ? result : KivGene_WriteAppIni(sheet, out);
}

std::int32_t KivGene_CreateAppIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CreateAppIni", u"");
  RunState& run = CurrentRun();
  // The [DATASHEET] entries of the pass go to the design INI in one update when the pass ends,
  // however it ends: the file is read and replaced once, not once per sheet. A lost entry would
  // leave the design's data tables wrong while the run reports success.
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  const auto finish = [&](std::int32_t result) {
    if (!entries.empty() && !kiv::profile::WriteStrings(run.designIni.c_str(), u"DATASHEET", entries) &&
        result == kOk)
      result = kAppIniWrite;
    KIVGENE_TRACE_END(u"%d", result);
    return result;
  };
  for (std::size_t index = 0; index < run.sheets.size(); ++index) {
    CKivSheet& sheet = run.sheets[index];
    if (sheet.IsExecSheet() || sheet.IsSubMenuMark()) continue;
    CKivGeneMan model;
    std::int32_t result = model.Create(sheet);
    run.extraFieldSwitch = 1;
    if (result == kOk && model.dataSheetFlag != 1) result = KivGene_OutAppIni(sheet, model);
    if (result != kOk) return finish(result);
    std::optional<std::u16string> entry = KivGene_DataSheetEntry(model);
    if (!entry) continue;
    entries.emplace_back(kiv::text::Format(u"%02d", static_cast<int>(entries.size()) + 1), std::move(*entry));
  }
  return finish(kOk);
}

}  // namespace kiv::gene
