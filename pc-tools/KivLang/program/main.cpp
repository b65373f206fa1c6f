/*
 * Runs the language dialog while holding the application mutex; a zero mutex ends the program
 * before any dialog, with the same exit code 0.
 */
#include <string>
#include <vector>

#include "common/kiv_window.h"
#include "kivlang/kivlang.h"
#include "kivzly/kiv_zly.h"
#include "platform/process/process.h"
#include "platform/text/commandline.h"

int main() {
  // Any argument, whatever its text, asks for the reduced dialog.
  const bool interactive = kiv::process::SplitCommandLine(win::GetCommandLine()).size() < 2;
  const win::HANDLE mutex = kiv::cmn::GetAppMutex(u"NELVO_KIVLANG_MUTEX");
  if (mutex == 0) return 0;
  std::u16string folder = kiv::kivzly::ProgramFolderText();
  // The language functions take P without a final backslash; pop_back needs a non-empty string.
  if (!folder.empty()) folder.pop_back();
  kiv::lang::RunLanguageDialog(folder, interactive);
  kiv::cmn::EndAppMutex(mutex);
  return 0;
}
