#include "kivgene/transfer_scripts.h"

#include "kivgene/exit_codes.h"
#include "kivgene/output_file.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/script_text.h"
#include "kivgene/settings.h"
#include "kivgene/trace.h"
#include "platform/files/files.h"

namespace kiv::gene {
namespace {

// The flash-memory copy of the terminal folders, which the terminal restores its folders from.
constexpr std::u16string_view kFlashPrintFolder = u"\\FlashDisk\\KIVML\\PRT";

std::int32_t WriteScript(const char16_t* function, const std::u16string& file, const ScriptText& script,
                         ScriptText::LastLineEnd last, std::int32_t createError, std::int32_t writeError) {
  KIVGENE_TRACE_START(nullptr, function, u"%s", file.c_str());
  const std::optional<std::string> bytes = script.Bytes(last);
  const std::int32_t result = bytes ? WriteOutputFile(file, *bytes, createError, writeError) : writeError;
  KIVGENE_TRACE_END(u"%d", result);
  return result;
}

std::u16string TerminalFolder(std::u16string_view folder, std::u16string_view name) {
  return JoinScriptPath(JoinScriptPath(folder, name), u"");
}

}  // namespace

std::u16string VuvuduzFolder() { return JoinPath(CurrentRun().system, {u"VUVUDUZ"}); }

std::u16string AppRecvScriptPath() {
  return JoinPath(VuvuduzFolder(), {u"ApRcv" + CurrentRun().currentType + u".scr"});
}

std::int32_t KivGene_CreatePRTRcv() {
  const RunState& run = CurrentRun();
  const std::u16string ceInstall = KivGene_GetCEInstall();
  const std::u16string pcFolder = JoinPath(run.userData, {u"PRT"});
  win::CreateDirectory(pcFolder.c_str(), nullptr);
  const std::u16string pcFiles = JoinScriptPath(JoinScriptPath(run.userData, u"PRT"), u"*.*");
  ScriptText script;
  script.Delete(JoinScriptPath(kFlashPrintFolder, u"*"));
  script.Delete(JoinScriptPath(JoinScriptPath(ceInstall, u"PRT"), u"*"));
  script.Send(pcFiles, TerminalFolder(kFlashPrintFolder, u""));
  script.Send(pcFiles, TerminalFolder(ceInstall, u"PRT"));
  return WriteScript(u"KivGene_CreatePRTRcv", JoinPath(VuvuduzFolder(), {u"PRTRcv.scr"}), script,
                     ScriptText::LastLineEnd::Kept, kRecvScriptCreate, kRecvScriptWrite);
}

std::int32_t KivGene_CreateMTRecv() {
  const std::u16string terminalFolder = TerminalFolder(KivGene_GetCEInstall(), u"WORK\\MT");
  ScriptText script;
  script.Delete(terminalFolder + u"*");
  script.Send(JoinScriptPath(JoinScriptPath(CurrentRun().userData, u"MT"), u"*.txt"), terminalFolder);
  return WriteScript(u"KivGene_CreateMTRecv", JoinPath(VuvuduzFolder(), {u"MTRecv.scr"}), script,
                     ScriptText::LastLineEnd::Dropped, kRecvScriptCreate, kRecvScriptWrite);
}

std::int32_t KivGene_CreateAppRecv() {
  const RunState& run = CurrentRun();
  const std::u16string terminalFolder = TerminalFolder(KivGene_GetCEInstall(), u"WORK\\INI");
  const std::u16string staged = JoinScriptPath(run.userData, u"WORK\\HTSEND\\" + run.currentType + u"\\INI\\*.ini");
  ScriptText script;
  script.Delete(terminalFolder + u"*");
  script.Send(staged, terminalFolder);
  return WriteScript(u"KivGene_CreateAppRecv", AppRecvScriptPath(), script, ScriptText::LastLineEnd::Kept,
                     kAppRecvCreate, kAppRecvWrite);
}

std::int32_t KivGene_CreateTimeSet() {
  ScriptText script;
  script.Command(u"/T");
  return WriteScript(u"KivGene_CreateTimeSet", JoinPath(VuvuduzFolder(), {u"TimeSet.scr"}), script,
                     ScriptText::LastLineEnd::Dropped, kTimeSetCreate, kTimeSetWrite);
}

}  // namespace kiv::gene
