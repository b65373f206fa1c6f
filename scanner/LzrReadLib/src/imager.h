// The imager-backed mode: on an imager terminal the library keeps its own laser options, maps
// them onto the imager library when a session opens, runs a decode on a trigger press, and
// delivers reads with the laser driver's ring, routes and notification.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/types.h"
#include "lzr/lzr_options.h"

namespace kiv::lzrreadlib::imager {

using win::BYTE;
using win::DWORD;
using win::HWND;
using lzr::LzrOptions;

// Starts the key-window thread and makes the event; Stop ends them (the library is going).
void Start(std::size_t platform, const std::u16string& platformName);
void Stop();

std::int32_t Open(HWND window, DWORD codes);
std::int32_t Close();

enum class SetRule {
  Busy,           // refused while open
  WhileOpen,      // allowed while open
  BusyZeroOrOne,  // refused while open; only 0 and 1, else -2
};

std::int32_t GetByte(std::uint8_t LzrOptions::*field, BYTE* value);
std::int32_t SetByte(std::uint8_t LzrOptions::*field, DWORD value, SetRule rule);
std::int32_t GetWord(std::uint32_t LzrOptions::*field, DWORD* value);
std::int32_t SetWord(std::uint32_t LzrOptions::*field, DWORD value, SetRule rule);
// Busy while open, else 0 with nothing changed.
std::int32_t SetNothing();

std::int32_t GetNotification(DWORD* flags, HWND* window);
std::int32_t SetNotification(DWORD flags, HWND window);
std::int32_t LastStatus(DWORD* status);

std::int32_t GetCode(lzr::Symbology s, DWORD* enabled, BYTE* min, BYTE* max, BYTE* outFormat, BYTE* chkd, BYTE* chkch);
struct CodeFields {
  std::optional<DWORD> min, max, outFormat, chkd, chkch;
};
std::int32_t SetCode(lzr::Symbology s, DWORD enable, const CodeFields& fields);

std::int32_t GetAll(LzrOptions* options);
std::int32_t SetAll(const LzrOptions* options);
std::int32_t SetDefaultSymbology();
std::int32_t ResetDefaults();
std::int32_t LoadConfigFile();

std::int32_t Gets(BYTE* data, std::int32_t* code, BYTE* length);
std::int32_t GetStatus(DWORD* bytes, BYTE* count);
std::int32_t Getc(std::int32_t* code);
std::int32_t ClearBuff();

std::int32_t StartScanning();
std::int32_t StopScanning();

// The imager-backed defaults: the laser driver's, but for the bytes of this mode.
LzrOptions DefaultOptions();

}  // namespace kiv::lzrreadlib::imager
