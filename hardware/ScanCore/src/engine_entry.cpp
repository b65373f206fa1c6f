#include "engine_entry.h"

#include <algorithm>

namespace kiv::scancore::entry {

std::int32_t Wait(win::DWORD timeoutMs, char16_t* text, win::BYTE* identifiers, Callback callback, std::int32_t read,
                  std::int32_t timedOut, std::int32_t cancelled) {
  constexpr std::size_t kTextCharacters = 1024;
  constexpr std::size_t kIdentifiers = 64;  // the callers' identifier arrays
  const std::vector<std::uint32_t> mode = Values("DecodeMode");  // {mode, count, separator}
  const std::uint32_t count = mode.size() >= 2 && mode[0] != 0 ? mode[1] : 1;
  const char16_t separator = mode.size() >= 3 ? static_cast<char16_t>(mode[2]) : u'/';
  std::vector<Read> reads;
  const Waited waited =
      WaitForDecode(timeoutMs, count, callback == nullptr ? std::function<bool()>() : [callback] { return callback() != 0; },
                    &reads);
  if (waited == Waited::TimedOut) return timedOut;
  if (waited == Waited::Cancelled) return cancelled;
  const std::u16string joined = Joined(reads, separator);
  if (text != nullptr) {
    const std::size_t n = std::min(joined.size(), kTextCharacters - 1);
    std::copy_n(joined.begin(), n, text);
    text[n] = u'\0';
  }
  if (identifiers != nullptr)
    for (std::size_t i = 0; i < reads.size() && i < kIdentifiers; ++i) identifiers[i] = static_cast<win::BYTE>(reads[i].identifier);
  return read;
}

}  // namespace kiv::scancore::entry
