// Entry functions of the companion programs' fuzz targets: the navigator's menu rows and message
// files and the installer's device report. The libFuzzer executables call them, and the corpus
// replay test feeds them every committed corpus file (one folder per entry).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::pctools::fuzz {

// UTF-16LE text as one [MENU] value: its fields are cut from at most 1023 characters and never
// hold more than the value did.
int NaviMenuRow(const std::uint8_t* data, std::size_t size);

// Bytes as a message file: the window gets a colour of three bytes and at most seven lines.
int NaviMessageFile(const std::uint8_t* data, std::size_t size);

// Bytes as DevInfo.ini: a report taken for a script has only safe, well-formed values, and the
// prepared script has a line for every line of the setup script and no quote the script lacked.
int DeviceReport(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::pctools::fuzz
