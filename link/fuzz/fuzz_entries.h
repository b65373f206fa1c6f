// Entry functions of the link fuzz targets. The libFuzzer executables call them, and the
// corpus replay test feeds them every committed corpus file, so a found input stays a test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::zly::fuzz {

// Bytes as a transport delivers them: frames received, resynchronised and checked one after
// the other; accepted frames must satisfy the frame invariants.
int FrameParser(const std::uint8_t* data, std::size_t size);

// Bytes as script lines: each line compiled, each compiled step taken back from the list and
// built into a frame where it is a frame step.
int ScriptCompiler(const std::uint8_t* data, std::size_t size);

// Bytes as a USB terminal answers written chunks: the first two bytes give a chunk size, the
// rest are answers fed to one chunk's answer reader after the other.
int UsbAnswers(const std::uint8_t* data, std::size_t size);

// Bytes as an IrDA enumeration answer: the device list read from them.
int IrdaDeviceList(const std::uint8_t* data, std::size_t size);

// Bytes as an IAS answer record: its integer value read from them.
int IasAnswer(const std::uint8_t* data, std::size_t size);

// Bytes as a terminal says them through a whole session: the first byte picks the
// application's command, the rest are the terminal's frames (or anything else).
int HostileSession(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::zly::fuzz
