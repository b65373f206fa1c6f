// The driver's stages as they call each other: start-up and power, sessions and scans, the
// scanning and key-window threads, the output of reads, calibration and diagnostics, and the
// settings requests. Each is defined in the file named beside it.
#pragma once

#include <cstdint>
#include <future>
#include <string_view>

#include "driver.h"

namespace kiv::lzrmw {

// startup.cpp
bool Start(win::HINSTANCE instance);  // LSC_Init's work; false leaves nothing running
void Stop();                          // stops and joins both threads, closes the handles
void PowerDown();
void PowerUp();

// session.cpp
std::int32_t OpenSession(win::HWND keyMessageWindow);
std::int32_t CloseSession();
std::int32_t StartProgramScan(std::uint32_t seconds, std::uint32_t blink);
std::int32_t StopScan();
// A new press of a trigger key in read mode `mode`: starts a scan, runs mode 4's next read
// cycle, or stops the scan in modes 3 and 5.
void TriggerPress(std::uint8_t mode);
// The scanning thread takes a started scan: false when there is none to run (a stop came first,
// or the driver goes), the scan then never switches the beam on.
bool TakeScan();
// The scanning thread is idle again (the beam is off): stoppers waiting for it go on.
void ScanEnded();
void ApplySettingsToDecoder(Driver& d) KIV_REQUIRES(d.settingsLock);

// scan_thread.cpp
void ScanThreadMain();
void NotifyReadStatus(std::uint32_t status);
bool TriggerHeld(const LzrOptions& options);

// key_window.cpp
void KeyThreadMain(std::promise<bool>* windowMade);  // tells whether the key window exists
// 1 for a new press of the row with this id (first row), else 0; a release re-arms the row.
bool HotKeyEdge(std::uint32_t id, std::uint32_t lParam);

// output.cpp
// Returns false when the ring is full (the scan ends).
bool OutputRead(std::uint8_t* data, std::uint16_t length, std::int32_t code, bool laserOff);
void NoReadSignal();
void RingFullSignal();

// calibration.cpp
std::int32_t SetSwingPreset(std::uint32_t preset);
std::int32_t CalibrateSwing(std::uint32_t* out12);
std::int32_t SaveCalibration();

// diagnostics.cpp
std::int32_t DumpLogs();
// The capture into out (at most outSize bytes: the caller's size was checked for n scans).
void ScanTestCapture(std::uint32_t scans, std::uint8_t* out);
std::uint32_t CaptureRecordLimit(std::uint32_t form);

// settings.cpp
std::int32_t LoadSettings(Driver& d, lzr::LzrSettingsImage& image) KIV_REQUIRES(d.requestLock);
std::int32_t SaveSettings(const lzr::LzrSettingsImage& image);
std::int32_t SaveSettingsAs(std::u16string_view name, const lzr::LzrSettingsImage& image);
std::int32_t LoadSettingsFrom(Driver& d, std::u16string_view name, lzr::LzrSettingsImage& image)
    KIV_REQUIRES(d.requestLock);
std::int32_t LoadDecoderSettings(Driver& d) KIV_REQUIRES(d.settingsLock);
// ValidateOptions in mode 2 on the driver's validation pairs.
std::int32_t ValidateWorkingPair(Driver& d) KIV_REQUIRES(d.requestLock);

// control_codes.cpp
void Dispatch(std::uint32_t code, std::uint8_t* in, std::uint32_t inSize, std::uint8_t* out, std::uint32_t outSize);

}  // namespace kiv::lzrmw
