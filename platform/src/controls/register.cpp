// The built-in window classes, registered when the library loads, so that CreateWindowEx and
// dialog templates find them by name as a program finds the system's controls.
#include "controls/control_classes.h"
#include "platform/controls/dialog.h"

namespace kiv::controls {
namespace {

bool RegisterBuiltInClasses() {
  bool ok = windows::RegisterClassFactory(u"EDIT", MakeEditProc);
  ok &= windows::RegisterClassFactory(u"STATIC", MakeStaticProc);
  ok &= windows::RegisterClassFactory(u"BUTTON", MakeButtonProc);
  ok &= windows::RegisterClassFactory(u"SysListView32", MakeListViewProc);
  ok &= windows::RegisterClassFactory(u"SysHeader32", MakeHeaderProc);
  ok &= windows::RegisterClassFactory(u"msctls_progress32", MakeProgressProc);
  win::WNDCLASS dialog;
  dialog.lpfnWndProc = win::DefDlgProc;
  dialog.cbWndExtra = 8;
  dialog.lpszClassName = u"#32770";
  ok &= win::RegisterClass(&dialog) != 0;
  return ok;
}

[[maybe_unused]] const bool g_registered = RegisterBuiltInClasses();

}  // namespace
}  // namespace kiv::controls
