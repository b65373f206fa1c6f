#include "kivgene/main_flow.h"

#include <algorithm>

#include "common/lang.h"
#include "kivgene/design_ini.h"
#include "kivgene/exit_codes.h"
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
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

// Work folders of the staging copy, beside HTSEND so that no terminal type can be named alike.
constexpr std::u16string_view kCopyFolder = u"~KivGeneCopy";
constexpr std::u16string_view kReplacedFolder = u"~KivGeneReplaced";

// Replaces the target folder by a complete copy of the source, or leaves it as it was.
bool ReplaceWithCopy(const std::u16string& source, const std::u16string& target) {
  const std::u16string copy = JoinPath(WorkFolder(), {kCopyFolder});
  const std::u16string replaced = JoinPath(WorkFolder(), {kReplacedFolder});
  RemoveFolderTree(copy);
  RemoveFolderTree(replaced);
  if (kiv::cmn::KivCmnPC_CopyFolder(source.c_str(), copy.c_str()) == 0) {
    RemoveFolderTree(copy);
    return false;
  }
  return SwapInFolder(copy, target, replaced);
}

// Entries of an earlier run would be checked and turned into table definitions as if this run
// had written them.
void ClearDataSheetEntries(const std::u16string& designIni) {
  win::WritePrivateProfileString(u"DATASHEET", nullptr, nullptr, designIni.c_str());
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
    if (!ReplaceWithCopy(HtsendFolder(copy.source), HtsendFolder(copy.target))) continue;
    const std::u16string previous = run.currentType;
    run.currentType = copy.target;
    chain.CreateAppRecv();
    run.currentType = previous;
  }
  KIVGENE_TRACE_END(u"(void)");
}

}  // namespace kiv::gene
