// The screen as a 24-bit BMP file: what the guard shows behind its wait picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/drawing/canvas.h"

// Paints every window of the screen and writes it to the file (a terminal path). 1 when the
// file was written, else 0.
int Bezel_SaveDesktop(const std::u16string& file);

namespace bezel {

// The file's bytes for the canvas's pixels: file header, information header, rows bottom-up
// padded to a multiple of 4 bytes.
std::vector<std::uint8_t> ScreenFileBytes(const kiv::canvas::Canvas& canvas);

}  // namespace bezel
