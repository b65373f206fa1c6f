// Entries of the setup fuzz targets; the corpus replay test feeds them every committed file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::setup::fuzz {

// A cabinet with its setup manifest. Aborts when an accepted manifest names a member or a
// folder that is not safe, or does not read back the same after FormatManifest.
int SetupCabinet(const std::uint8_t* data, std::size_t size);

// Two UTF-16LE version texts split at the first 0x0A 0x00. Aborts when CompareVersion is not
// antisymmetric or not reflexive, or when a pack version above 9999.99 is accepted.
int VersionTexts(const std::uint8_t* data, std::size_t size);

}  // namespace kiv::setup::fuzz
