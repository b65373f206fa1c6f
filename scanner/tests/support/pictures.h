// Pictures of bar codes for the imager tests: made by zint, read back by zbarimg as an
// independent check of what the imager stand-in reads.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kiv::lzr::testing {

enum class Picture { Ean13, Ean8, UpcA, Code128, Code39, QrCode };

// A PNG of the symbol in the folder; data as zint takes it (EAN/UPC without the check digit).
std::filesystem::path BarcodePicture(Picture kind, const std::string& data, const std::filesystem::path& folder);
// What zbarimg reads in the picture (its data only); nothing when it reads nothing.
std::optional<std::string> ZbarimgRead(const std::filesystem::path& picture);

}  // namespace kiv::lzr::testing
