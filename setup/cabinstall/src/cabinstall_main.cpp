// CabInstall: the terminal's cabinet installer. "CabInstall [/noui] <cabinet>" installs one
// cabinet of the device tree; with a window of its own as the owner of the setup library's
// messages, or none with /noui. Exit code 0 when installed, 1 when the setup library cancelled,
// 2 on a failure (the reason on standard error).
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text/text.h"
#include "platform/windows/windows.h"
#include "setup/cabinstall.h"

int main(int argc, char** argv) {
  int next = 1;
  const bool ui = !(argc > next && std::string_view(argv[next]) == "/noui");
  if (!ui) ++next;
  if (argc != next + 1) {
    std::fputs("usage: CabInstall [/noui] <cabinet>\n", stderr);
    return 2;
  }
  win::HWND owner = 0;
  if (ui) {
    kiv::windows::WindowOptions options;
    options.className = u"KivCabInstall";
    owner = kiv::windows::Create(options);
  }
  std::string error;
  switch (kiv::setup::InstallCabinet(kiv::text::Utf8ToUtf16(argv[next]), owner, &error)) {
    case kiv::setup::InstallOutcome::Installed: return 0;
    case kiv::setup::InstallOutcome::Cancelled: return 1;
    case kiv::setup::InstallOutcome::Failed: break;
  }
  std::fprintf(stderr, "CabInstall: %s: %s\n", argv[next], error.c_str());
  return 2;
}
