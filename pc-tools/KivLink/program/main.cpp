#include <string>

#include "kivlink_app.h"
#include "platform/process/process.h"

int main() {
  // The arguments as one text, as the program was given them: the command line after the
  // program name (which ends at the first blank outside quotes).
  const std::u16string line = win::GetCommandLine();
  std::size_t at = 0;
  for (bool quoted = false; at < line.size(); ++at) {
    if (line[at] == u'"') quoted = !quoted;
    if (!quoted && (line[at] == u' ' || line[at] == u'\t')) break;
  }
  while (at < line.size() && (line[at] == u' ' || line[at] == u'\t')) ++at;
  kiv::link::CKivLinkApp app;
  app.InitInstance(line.substr(at));
  // A failed command-line run ends with the number of its error box.
  kiv::process::ExitProcess(app.ExitCode());
}
