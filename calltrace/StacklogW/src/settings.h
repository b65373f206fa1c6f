// Stacklog.ini: which source files are traced, the flush mode and the file-name mode.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kiv::calltrace {

// Source files are compared only by this hash: h = h*37 + unit in wrapping 32-bit signed
// arithmetic, then the absolute value (INT32_MIN stays as it is).
std::int32_t SourceNameHash(std::u16string_view name);

// A list of up to 128 hashes, 0 ending it (0 is never a name's hash but for the empty name,
// which always passes the filter anyway).
class HashList {
 public:
  static constexpr std::size_t kCapacity = 128;
  void Add(std::int32_t hash);
  bool Contains(std::int32_t hash) const;
  bool Empty() const { return count_ == 0; }

 private:
  std::array<std::int32_t, kCapacity> hashes_{};
  std::size_t count_ = 0;
};

struct Settings {
  HashList traced;    // [OUTPUT]
  HashList untraced;  // [NOOUTPUT]
  char16_t flushMode = u'A';
  std::optional<int> logout;  // LOGOUT=, overrides the switch chosen at load
  bool threadIdInFileName = false;
};

// Reads the 8-bit settings file; a missing or unreadable file gives the defaults.
Settings ReadSettings(const std::filesystem::path& file);

}  // namespace kiv::calltrace
