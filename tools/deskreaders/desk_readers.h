// A code reaches the terminal's reader stand-ins as a clean printed symbol would: a laser
// terminal's laser sweeps it while its trigger is held (the driver, the decoder and the
// notification take their real road); any other terminal's imager sees a picture of it while
// the first trigger key is down. The desktop display's trigger key and the screen driver's
// trigger step both come here.
#pragma once

#include <string>
#include <string_view>

namespace kiv::deskreaders {

// Symbologies: code128, code39, ean13 (laser or imager), qr (imager only). False with the
// reason when the code cannot be shown to the reader.
bool Scan(std::string_view symbology, const std::string& code, std::string& error);

}  // namespace kiv::deskreaders
