// The procedures of the built-in control classes; each window gets its own (it holds the
// control's state). Registered as "EDIT", "STATIC", "BUTTON", "SysListView32",
// "SysHeader32", "msctls_progress32" and "#32770" (dialogs) when the library loads.
#pragma once

#include "platform/windows/windows.h"

namespace kiv::controls {

windows::WindowProc MakeEditProc();
windows::WindowProc MakeStaticProc();
windows::WindowProc MakeButtonProc();
windows::WindowProc MakeListViewProc();
windows::WindowProc MakeHeaderProc();
windows::WindowProc MakeProgressProc();

}  // namespace kiv::controls
