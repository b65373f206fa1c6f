// System variables: the one evaluator of $DATE, $HHMM, $IP, $DEVICEID, $VERSION, $SERIAL7,
// $ENTRYCOUNT, $<control id> and $SYSINI_<SECTION>_<KEY>_<DEFAULT>, used by initial values, exec
// expressions, output file names and the menu program.
#pragma once

#include <string>
#include <string_view>

#include "kivapp/kiv_screen.h"

namespace kiv::app {

// The value of a system variable; empty for an unknown name, and for $ENTRYCOUNT or a field
// value without a screen. The local time is read once per call.
std::u16string Kiv_GetSysFunc(std::u16string_view name, const KivScreen* screen);

// Whether name is the form "$" and a control id, whose value is a field's current value.
bool IsFieldVariable(std::u16string_view name);

// <program folder>\..\SYSINI\_System.ini, the terminal settings file; the SYSINI folder is
// created when it is missing.
std::u16string SystemIniPath();

}  // namespace kiv::app
