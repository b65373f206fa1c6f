// UTF-16LE bytes, the form of the system's Unicode files (settings files, record files) and of
// registry string data, to and from UTF-16 text. Units pass as they are, unpaired surrogates
// included, so bytes survive a round trip.
#pragma once

#include <string>
#include <string_view>

namespace kiv::utf16le {

// An odd last byte is dropped.
std::u16string FromBytes(std::string_view bytes);
std::string ToBytes(std::u16string_view units);

}  // namespace kiv::utf16le
