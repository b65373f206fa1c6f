#include "kivgene/main_flow.h"

#include <algorithm>

#include "common/lang.h"
#include "kivgene/design_ini.h"
#include "kivgene/exit_codes.h"
#include "kivgene/ini_edits.h"
#include "kivgene/name_check.h"
#include "kivgene/paths.h"
#include "kivgene/run_lock.h"
#include "kivgene/run_state.h"
#include "kivgene/settings.h"
#include "kivgene/terminal_chain.h"
#include "kivgene/transfer_scripts.h"
#include "kivgene/staging.h"
#include "kivgene/trace.h"
#include "platform/files/files.h"
#include "platform/machine/hostpath.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

// Entries of an earlier run would be checked and turned into table definitions as if this run
// had written them.
void ClearDataSheetEntries(const std::u16string& designIni) {
  win::WritePrivateProfileString(u"DATASHEET", nullptr, nullptr, designIni.c_str());
}

// The temporary files a killed run left beside the files it replaces in the design's folder
// and in VUVUDUZ; those below SPEC go with each type's chain. Only the files this program
// writes are named: other programs replace their own files in VUVUDUZ as well.
void SweepKilledRunTemporaries() {
  const RunState& run = CurrentRun();
  if (const auto design = kiv::machine::FullWindowsPath(run.designIni)) {
    const std::size_t separator = design->rfind(u'\\');
    if (separator != std::u16string::npos)
      SweepTemporaries(design->substr(0, separator), {design->substr(separator + 1)});
  }
  std::vector<std::u16string> written{u"KivDB.ini", u"MTRecv.scr", u"PRTRcv.scr", u"TimeSet.scr"};
  for (const std::u16string& type : run.terminalTypes) written.push_back(u"ApRcv" + type + u".scr");
  for (const DeviceCopy& copy : ReadDeviceCopies()) written.push_back(u"ApRcv" + copy.target + u".scr");
  SweepTemporaries(VuvuduzFolder(), written);
}

class WriterChain final : public TerminalChain {
 public:
  std::int32_t CreateIni() override { return KivGene_CreateIni(); }
  std::int32_t CreateAppRecv() override { return KivGene_CreateAppRecv(); }
};

}  // namespace

TerminalChain& DefaultTerminalChain() {
  static WriterChain chain;
  return chain;
}

void KivGene_SetDesignIni(const std::u16string& designIni) {
  RunState& run = CurrentRun();
  run.designIni = designIni;
  run.appIni = ReadDesignValue(designIni, u"DIR", u"APPINI", kPathValueLimit);
  run.userData = ReadDesignValue(designIni, u"DIR", u"USERDATA", kPathValueLimit);
  run.system = ReadDesignValue(designIni, u"DIR", u"SYSTEM", kPathValueLimit);
}

void KivGene_ReadSheets() {
  RunState& run = CurrentRun();
  run.sheets.GetMakeAppIni(run.designIni, u"SHEET");
  run.masterSheets.GetMakeAppIni(run.designIni, u"MT_SHEET");
}

void KivGene_DeleteSheets() {
  CurrentRun().sheets.Clear();
  CurrentRun().masterSheets.Clear();
}

std::int32_t KivGene_MakeIni(const std::u16string& designIni, TerminalChain& chain) {
  KIVGENE_TRACE_START(nullptr, u"KivGene_MakeIni", u"%s", designIni.c_str());
  if (designIni.empty() || !PathExists(designIni)) {
    KIVGENE_TRACE_END(u"%d", kDesignIniMissing);
    return kDesignIniMissing;
  }
  const RunLock lock;
  KivGene_SetDesignIni(designIni);
  KivGene_ReadSheets();
  if (const std::int32_t result = KivGene_CheckSheetAndFieldName(); result != kOk) {
    KIVGENE_TRACE_END(u"%d", result);
    return result;
  }
  // Every path of the run is built from [DIR]: a missing value, or an APPINI that is not one
  // plain folder name, would scatter the set or write it over another one. Nothing is written
  // yet, not even the design's [DATASHEET].
  if (!IsPlainFolderName(CurrentRun().appIni) || CurrentRun().userData.empty() || CurrentRun().system.empty()) {
    KIVGENE_TRACE_END(u"%d", kDesignIniMissing);
    return kDesignIniMissing;
  }
  if (const std::optional<RefusedTypeItem> refused = FindRefusedTypeItem()) {
    KIVGENE_TRACE_LINE(u" : [GENE] %s item \"%s\" names no terminal type folder", refused->key.c_str(),
                       refused->item.c_str());
    KIVGENE_TRACE_END(u"%d", refused->code);
    return refused->code;
  }
  if (const std::int32_t result = KivGene_CheckAppIniEdits(); result != kOk) {
    KIVGENE_TRACE_END(u"%d", result);
    return result;
  }
  SweepKilledRunTemporaries();
  ClearDataSheetEntries(designIni);

  RunState& run = CurrentRun();
  std::int32_t firstFailure = kOk;
  std::vector<std::u16string> generated;
  for (const std::u16string& type : run.terminalTypes) {
    run.currentType = type;
    const std::int32_t result = chain.CreateIni();
    if (result == kOk) {
      generated.push_back(type);
    } else if (firstFailure == kOk) {
      firstFailure = result;
    }
  }
  KivGene_DeleteSheets();
  KivGene_CreateSameDevice(chain, generated);
  KIVGENE_TRACE_END(u"%d", firstFailure);
  return firstFailure;
}

void KivGene_CreateSameDevice(TerminalChain& chain, const std::vector<std::u16string>& generated) {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CreateSameDevice", u"");
  RunState& run = CurrentRun();
  for (const DeviceCopy& copy : ReadDeviceCopies()) {
    const auto isSource = [&](const std::u16string& type) { return kiv::text::EqualsNoCase(type, copy.source); };
    if (!std::any_of(generated.begin(), generated.end(), isSource)) {
      // The source failed: the set an earlier run copied from it must not stay to be sent.
      if (std::any_of(run.terminalTypes.begin(), run.terminalTypes.end(), isSource)) {
        const std::u16string previous = run.currentType;
        run.currentType = copy.target;
        RemoveStaging();
        win::DeleteFile(AppRecvScriptPath().c_str());
        run.currentType = previous;
      }
      continue;
    }
    if (!CopyStaging(copy.source, copy.target)) continue;
    const std::u16string previous = run.currentType;
    run.currentType = copy.target;
    chain.CreateAppRecv();
    run.currentType = previous;
  }
  KIVGENE_TRACE_END(u"(void)");
}

}  // namespace kiv::gene
