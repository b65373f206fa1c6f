// What the person at the desk shows the terminal's readers. A code reaches them as a clean
// printed symbol would: a laser
// terminal's laser sweeps it while its trigger is held (the driver, the decoder and the
// notification take their real road); any other terminal's imager sees a picture of it while
// the first trigger key is down. The desktop display's reader keys and the screen driver's
// trigger and card steps come here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::deskreaders {

// Symbologies: code128, code39, ean13 (laser or imager), qr (imager only). False with the
// reason when the code cannot be shown to the reader.
bool Scan(std::string_view symbology, const std::string& code, std::string& error);

// A MIFARE card enters the NFC field: its identification in hex, then <block>=<text> (the text
// zero-padded) and key<trailer>=<12 hex digits> (a sector's key A) words; "away" takes the card
// out of the field. False with the reason for words it cannot read.
bool Card(const std::vector<std::string>& words, std::string& error);

// The imager sees the picture (a PNG file) while the first trigger key is down.
bool Picture(const std::string& file, std::string& error);

}  // namespace kiv::deskreaders
