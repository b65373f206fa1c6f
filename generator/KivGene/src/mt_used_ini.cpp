#include "kivgene/mt_used_ini.h"

#include "kivgene/exit_codes.h"
#include "kivgene/output_file.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/script_text.h"
#include "kivgene/settings.h"
#include "kivgene/trace.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"

namespace kiv::gene {

std::int32_t KivGene_CreateMTUsed() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CreateMTUsed", u"");
  const RunState& run = CurrentRun();
  const std::u16string folder = MakeAppIniFolder();
  const std::u16string file = JoinPath(folder, {u"_MTUsed.ini"});
  // The file is named in the code page, so a name it cannot hold names no file.
  bool lossy = false;
  kiv::codepage::Utf16ToAnsi(file, &lossy);
  if (lossy) {
    KIVGENE_TRACE_END(u"%d", kMTUsedCreate);
    return kMTUsedCreate;
  }

  const std::u16string terminalFolder = JoinScriptPath(JoinScriptPath(KivGene_GetCEInstall(), u"WORK\\MT"), u"");
  const std::u16string pcFolder = JoinScriptPath(run.userData, u"MT");
  ScriptText script;
  for (const auto& sheet : run.masterSheets) {
    if (sheet->used == 0) continue;
    if (script.Empty()) script.Delete(terminalFolder + u"*");
    script.Send(JoinScriptPath(pcFolder, sheet->name + u".txt"), terminalFolder);
  }
  const std::optional<std::string> bytes = script.Bytes();
  const std::int32_t result = bytes ? WriteOutputFile(file, *bytes, kMTUsedCreate, kMTUsedWrite) : kMTUsedWrite;
  KIVGENE_TRACE_END(u"%d", result);
  return result;
}

}  // namespace kiv::gene
