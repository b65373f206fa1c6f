#include "kivgene_app.h"

#include <array>
#include <string>

#include "calltrace/stacklog.h"
#include "common/lang.h"
#include "common/paths.h"
#include "common/product_version.h"
#include "kivgene/exit_codes.h"
#include "kivgene/main_flow.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "kivgene/services.h"
#include "kivgene/settings.h"
#include "kivgene/trace.h"
#include "platform/process/module.h"
#include "platform/windows/registered_messages.h"
#include "platform/text/text.h"

namespace kiv::gene {

CKivGeneApp::CKivGeneApp() { g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0; }

bool CKivGeneApp::InitInstance(int argc, char** argv) {
  KIVGENE_TRACE_START(this, u"CKivGeneApp::InitInstance", u"argc=%d", argc);
  RunState& run = CurrentRun();
  // Registered as every program of the PC side registers them; the generator sends neither.
  win::RegisterWindowMessage(u"KIVLINK_SENDAPP");
  win::RegisterWindowMessage(u"KIVLINK_HCOPY");

  std::array<char16_t, win::MAX_PATH> program{};
  win::GetModuleFileName(0, program.data(), static_cast<win::DWORD>(program.size()));
  std::array<char16_t, kiv::cmn::kProductVersionCapacity> version{};
  kiv::cmn::Kiv_GetProductVersion(program.data(), version.data());
  run.version = VersionText(version.data());

  std::array<char16_t, win::MAX_PATH> folder{};
  kiv::cmn::GetModulePath(folder.data());
  const std::u16string language = kiv::cmn::KivCmnPC_GetLangPath(folder.data());
  SetSettingsFile(JoinPath(folder.data(), {language, u"KivGene.ini"}));

  run.terminalTypes = ReadTerminalTypes();
  run.templateLanguage = ReadTemplateLanguage();

  exitCode_ = argc >= 2 ? KivGene_MakeIni(kiv::text::Utf8ToUtf16(argv[1])) : kNoArgument;
  KIVGENE_TRACE_END(u"%s(%d)", u"FALSE", 0);
  return false;
}

}  // namespace kiv::gene
