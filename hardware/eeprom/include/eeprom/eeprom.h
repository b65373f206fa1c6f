// eeprom.dll, the terminal's EEPROM as programs read it by name (LoadLibrary, then E2pRead).
// The contents are the machine's fixture file $KIV_ROOT/eeprom.bin: a terminal without it has
// an EEPROM that cannot be read.
#pragma once

#include <filesystem>
#include <span>

#include "platform/base/types.h"

extern "C" {

// TRUE when all size bytes at address were read into buffer; FALSE (buffer untouched) when the
// fixture is missing or shorter.
win::BOOL E2pRead(win::DWORD address, win::BYTE* buffer, win::DWORD size);

}  // extern "C"

namespace kiv::eeprom {

std::filesystem::path FixturePath();
// Tests: writes bytes into the fixture at address (zeros fill a gap). False when it cannot.
bool Write(win::DWORD address, std::span<const win::BYTE> bytes);
// A little-endian word at address.
bool WriteWord(win::DWORD address, win::DWORD word);

}  // namespace kiv::eeprom
