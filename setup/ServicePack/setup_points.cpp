// The setup points of one service pack's library; KIV_PACK_BUILD names its table.
#include "service_pack.h"
#include "setup/setup_points.h"

namespace {

kiv::setup::ServicePack& Pack() {
  static kiv::setup::ServicePack pack(kiv::setup::KIV_PACK_BUILD);
  return pack;
}

}  // namespace

extern "C" {

int Install_Init(win::HWND parent, win::BOOL, win::BOOL, win::LPCWSTR) { return Pack().InstallInit(parent); }
int Install_Exit(win::HWND parent, win::LPCWSTR, win::WORD, win::WORD, win::WORD, win::WORD, win::WORD) {
  return Pack().InstallExit(parent);
}
int Uninstall_Init(win::HWND parent, win::LPCWSTR) { return Pack().UninstallInit(parent); }
int Uninstall_Exit(win::HWND parent) { return Pack().UninstallExit(parent); }

}  // extern "C"
