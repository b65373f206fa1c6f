// Microsoft cabinet files (one MSZIP folder), written and read with libgcab. A cabinet from
// outside is read whole into memory with its sizes bounded before anything is decompressed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kiv::setup {

struct CabinetMember {
  std::string name;  // as stored (UTF-8)
  std::vector<std::uint8_t> bytes;
};

// Refused before decompressing: more members or more bytes in all than a terminal cabinet holds.
inline constexpr std::size_t kMaxCabinetMembers = 4096;
inline constexpr std::uint64_t kMaxCabinetBytes = 256ull << 20;

// Writes the members in order into one MSZIP folder; the file is written to a temporary name
// beside `file` and renamed over it. False with a reason in *error.
bool WriteCabinet(const std::filesystem::path& file, const std::vector<CabinetMember>& members, std::string* error);

// The members of a cabinet, in stored order; none with a reason in *error when the bytes are no
// cabinet, exceed the bounds or hold a member twice.
std::optional<std::vector<CabinetMember>> ReadCabinet(std::span<const std::uint8_t> bytes, std::string* error);
std::optional<std::vector<CabinetMember>> ReadCabinetFile(const std::filesystem::path& file, std::string* error);

}  // namespace kiv::setup
