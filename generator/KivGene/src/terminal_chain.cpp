#include "kivgene/terminal_chain.h"

#include <array>

#include "kivgene/app_ini_file.h"
#include "kivgene/data_sheet_check.h"
#include "kivgene/db_server_ini.h"
#include "kivgene/dbdef_ini.h"
#include "kivgene/exit_codes.h"
#include "kivgene/ini_edits.h"
#include "kivgene/menu_form_ini.h"
#include "kivgene/menu_ini.h"
#include "kivgene/mt_used_ini.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/set_paths.h"
#include "kivgene/staging.h"
#include "kivgene/trace.h"
#include "platform/files/files.h"

namespace kiv::gene {
namespace {

struct ChainStep {
  const char16_t* name;
  std::int32_t (*run)();
};

// The steps in the order the terminal and the data server depend on them. The menu files come first: writing them sets the menu rows that the application INIs use.
constexpr std::array<ChainStep, 13> kSteps{{
    {u"KivGene_CreateMenuIni", KivGene_CreateMenuIni},
    {u"KivGene_CreateMenuFormIni", KivGene_CreateMenuFormIni},
    {u"KivGene_CreateAppIni", KivGene_CreateAppIni},
    {u"KivGene_CheckDataSheet", KivGene_CheckDataSheet},
    {u"KivGene_OutDBDefIni", KivGene_OutDBDefIni},
    {u"KivGene_CreateDBIni", KivGene_CreateDBIni},
    {u"KivGene_CreateMTRecv", KivGene_CreateMTRecv},
    {u"KivGene_CreateMTUsed", KivGene_CreateMTUsed},
    {u"KivGene_CreatePRTRcv", KivGene_CreatePRTRcv},
    {u"KivGene_CreateAppRecv", KivGene_CreateAppRecv},
    {u"KivGene_CreateTimeSet", KivGene_CreateTimeSet},
    {u"KivGene_UpdateIni", KivGene_UpdateIni},
    {u"KivGene_UpdateAppIni", KivGene_UpdateAppIni},
}};

void DeleteGeneratedIni() { DeleteFilesEndingIn(AppIniFolder(), u".ini"); }

}  // namespace

std::int32_t KivGene_CreateIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CreateIni", u"%s", CurrentRun().currentType.c_str());
  // Nothing of the type is written when a file of its set could not be staged and sent.
  std::int32_t result = KivGene_CheckSetPaths();
  if (result == kOk) {
    MakeAppIniFolder();
    // Only this program writes here, one run at a time: what a killed run left is no one's.
    SweepTemporaries(AppIniFolder(), {});
    DeleteGeneratedIni();
    for (const ChainStep& step : kSteps) {
      result = step.run();
      if (result != kOk) {
        KIVGENE_TRACE_LINE(u" : %s: %d", step.name, result);
        break;
      }
    }
  }
  if (result == kOk) result = KivGene_StageIni();
  if (result != kOk) {
    DeleteGeneratedIni();
    RemoveStaging();
    win::DeleteFile(AppRecvScriptPath().c_str());
  }
  KIVGENE_TRACE_END(u"%d", result);
  return result;
}

}  // namespace kiv::gene
