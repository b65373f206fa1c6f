// LzrHw, the laser hardware driver as the laser scanner driver imports it: the beam, the scans
// (one interrupt per completed scan with its element widths), blink, swing, gain, filters and
// the hardware log. Results are 0 for success unless a function says otherwise.
//
// This build stands in for the hardware on a host: it plays a scene (lzrhw/scene.h) of scans,
// and records every setting it is given.
#pragma once

#include "platform/base/types.h"

extern "C" {

// 0 when the hardware is ready.
win::DWORD LSCHwInit();
win::DWORD LSCHwPowerUp();
win::DWORD LSCHwLaserOn();
win::DWORD LSCHwLaserOff();
// Suspend and resume of a running beam around a power cycle.
win::DWORD LSCHwLaserResumeOff();
win::DWORD LSCHwLaserResumeOn();

// Returns once per completed scan: *factor 1 or 2 (the two scan directions, with data) or 3 (a
// scanner error). Returns 5 on a hardware error.
win::DWORD LSCHwGetIntFact(win::DWORD* factor);
// Of the scan last reported: its element count, its bar-recognition word, its widths (at most
// 1024 are copied) and the scan period of its direction in timer counts.
win::DWORD LSCHwGetPulseCount(win::DWORD* count);
win::DWORD LSCHwGetBarRecInfo(win::DWORD* word);
win::DWORD LSCHwGetBarData(win::DWORD* widths);
win::DWORD LSCHwGetTimingCount(win::DWORD* count);

// 0 off, 1 to 3 the blink modes.
win::DWORD LSCHwSetBlink(win::DWORD mode);
// Mode 0: full swing; 1: the four positions.
win::DWORD LSCHwSetSwing(win::DWORD mode, win::DWORD onHi, win::DWORD offHi, win::DWORD onLo, win::DWORD offLo);
// The five words as last set.
win::DWORD LSCHwGetSwing(win::DWORD* five);
win::DWORD LSCHwSetBarRecControl(win::DWORD on);
win::DWORD LSCHwSetGainControl(win::DWORD gain);
win::DWORD LSCHwGetGainControlStatus(win::BYTE* status);
win::DWORD BMXHwSetFilter(win::DWORD on);
win::DWORD LSCHwSetScanTestMode(win::DWORD form);
win::DWORD LSCHwSetMarginCheck(win::BYTE setting);
// *flag: non-zero while the hardware marks the margins it finds (the setting last given).
win::DWORD LSCHwGetMarginCheck(win::DWORD* flag);

// The hardware log: 256 entries of eight words {event, tick, six values}, written in a ring.
win::DWORD LSCHwWriteLog(win::DWORD event, win::DWORD tick, win::DWORD v1, win::DWORD v2, win::DWORD v3,
                         win::DWORD v4, win::DWORD v5, win::DWORD v6);
// Entry index (0-255) into eight words; entries not yet written are zero. 1 for an index
// outside the log (outputs untouched).
win::DWORD LSCHwReadLog(win::DWORD index, win::DWORD* eight);

}  // extern "C"
