#include <string>
#include <vector>

#include "calltrace/stacklog.h"
#include "kivinst/kivinst_dlg.h"
#include "kivzly/kiv_zly.h"
#include "platform/process/process.h"
#include "platform/text/commandline.h"

int main() {
  g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0;
  std::vector<std::u16string> argv = kiv::process::SplitCommandLine(win::GetCommandLine());
  if (!argv.empty()) argv.erase(argv.begin());
  std::u16string folder = kiv::kivzly::ProgramFolderText();
  const std::u16string self = folder + u"KivInst";
  if (!folder.empty()) folder.pop_back();
  // Exit codes are 32-bit numbers of the message table: the whole code goes to the parent.
  kiv::process::ExitProcess(kiv::inst::RunKivInst(argv, folder, self));
}
