// TermSys, the terminal's system library, as the terminal programs import it: device identity,
// key modes, buzzer, vibrator, LED, backlight, storage folder names, cradle state, WLAN and
// power control, soft reset.
//
// This build stands in for the terminal's library on a host: it keeps one device state per
// machine in the machine's run folder (set up through termsys/device.h or the kivtermsys
// tool), so every program of the machine sees what another set, and records every call that
// would make the device do something in a journal that tests read.
//
// The library also holds the system's stream driver (entry points SLD_*): registered with the
// prefix SLD as "SLD1:", its device control requests join the journal as "SLD_IOControl"
// followed by the control code and the words of the in buffer.
//
// Results: 1 for success unless a function says otherwise. Key records are sixteen 32-bit
// values, a virtual-key code followed by zeros.
#pragma once

#include "platform/base/types.h"

extern "C" {

// Selector 1: flash folder ("" lets callers use "\FlashDisk"); 2: CF card folder; 4: SD card
// folder. buffer holds 260 characters. 0 for an unknown selector (buffer emptied).
win::DWORD SysGetSystemName(win::DWORD selector, win::LPWSTR buffer);
// 0 while the terminal sits in its IO box (cradle), else 1.
win::DWORD SysCheckIOBOX(win::DWORD reserved);

win::DWORD SysGetInputMode();
// A change of mode is posted to the status bar (window class NELVO_CLASS_BEZELBAR) as message
// 0x906.
win::DWORD SysSetInputMode(win::DWORD mode);
win::DWORD SysSetEnableKeyMode(win::DWORD keyMask);
win::DWORD SysSetNormalUserDefineKey(win::DWORD key, const win::DWORD* record);
win::DWORD SysSetUserDefineKey(win::DWORD inputMode, win::DWORD key, const win::DWORD* record);
win::DWORD SysSetUserDefineKeyState(win::DWORD on);
win::DWORD SysSetEmulateMouseState(win::DWORD on);
win::DWORD SysSetFnKeyOperation(win::DWORD operation);
// Key code of a scan trigger key (indexes 0, 1, 33, 34); 0 for an index the device lacks.
win::DWORD SysGetDefaultKey(win::DWORD index, win::BYTE* keyCode);

// Model number and two further model values; 0 when the device cannot tell (outputs untouched).
win::DWORD SysGetModelName(win::DWORD* model, win::DWORD* second, win::DWORD* third, win::DWORD reserved);
// buffer holds 64 characters.
win::DWORD SysGetDeviceIDCode(win::LPWSTR buffer);
win::DWORD SysGetUserIDCode(win::DWORD* id);

win::DWORD SysPlayBuzzer(win::DWORD kind, win::DWORD frequency, win::DWORD timeMs);
win::DWORD SysStopBuzzer();
win::DWORD SysPlayVibrator(win::DWORD kind, win::DWORD count, win::DWORD timeMs, win::DWORD reserved);
win::DWORD SysStopVibrator();
win::DWORD SysSetLED(win::DWORD colour, win::DWORD mode, win::DWORD onTime, win::DWORD offTime);

win::DWORD SysGetBLExpower(win::DWORD* value);
win::DWORD SysSetBLExpower(win::DWORD value);
win::DWORD SysGetBLBattery(win::DWORD* value);
win::DWORD SysSetBLBattery(win::DWORD value);

// 0 while the WLAN is off.
win::DWORD SysGetWLAN();
win::DWORD SysEnableWLAN();
win::DWORD SysDisableWLAN();
// Card detection of a slot; recorded only.
win::DWORD SysEnableCardDetect(win::DWORD slot);
win::DWORD SysDisableCardDetect(win::DWORD slot);
// 0 while automatic power-off (APO) is active.
win::DWORD SysGetPowerOff();
win::DWORD SysGetAPO();
win::DWORD SysDisablePowerOff();
win::DWORD SysEnablePowerOff();
win::DWORD SysDisableAPO();
win::DWORD SysEnableAPO();

win::DWORD SysSoftReset();

}  // extern "C"
