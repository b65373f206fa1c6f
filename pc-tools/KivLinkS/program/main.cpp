#include <string>
#include <vector>

#include "kivlinks/kivlinks_dlg.h"
#include "platform/process/process.h"
#include "platform/text/commandline.h"

int main() {
  // At most one argument counts: the profile.
  const std::vector<std::u16string> argv = kiv::process::SplitCommandLine(win::GetCommandLine());
  return kiv::links::RunKivLinkS(argv.size() > 1 ? argv[1] : std::u16string());
}
