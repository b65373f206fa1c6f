/*
 * Sets the trace switch, splits the command line and hands what follows the program name to
 * RunKivNavi, whose result is the exit code.
 */
#include <string>
#include <vector>

#include "kivnavi/kivnavi_dlg.h"
#include "kivzly/kiv_zly.h"
#include "calltrace/stacklog.h"
#include "platform/process/process.h"
#include "platform/text/commandline.h"

int main() {
  g_bStacklog = kiv::calltrace::TraceSwitchFolderExists() ? 1 : 0;
  std::vector<std::u16string> argv = kiv::process::SplitCommandLine(win::GetCommandLine());
  std::u16string folder = kiv::kivzly::ProgramFolderText();
  // Joined while the folder text still has its final separator, which the next line removes.
  std::u16string self = folder + u"KivNavi";
  if (!folder.empty()) folder.pop_back();
  if (!argv.empty()) argv.erase(argv.begin());
  return kiv::navi::RunKivNavi(argv, folder, self);
}
