// The picture drawn on the platform's canvas and written as a PNG: what people and the reader
// tests look at.
#pragma once

#include <filesystem>

#include "picture.h"

namespace kiv::kivbc {

// pixelsPerMillimetre scales the picture's hundredths of a millimetre; false when the picture is
// empty or larger than an image surface at that scale, or the file cannot be written.
bool WritePng(const Picture& picture, double pixelsPerMillimetre, const std::filesystem::path& file);

}  // namespace kiv::kivbc
