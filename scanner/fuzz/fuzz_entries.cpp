#include "fuzz_entries.h"

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"
#include "lzrreading/settings_file.h"
#include "parts.h"
#include "platform/machine/machine.h"

namespace kiv::lzr::fuzz {
namespace {

constexpr std::uint8_t kGuard = 0xEE;
constexpr std::size_t kGuardBytes = 64;
constexpr std::uint32_t kOutLimit = 8192;

// Codes that start scans, wait for the laser or run the laser for a caller-given number of
// scans: they need the driver's threads and a scene, and say nothing about the blocks.
constexpr std::array<std::uint32_t, 8> kSkipped{0, 1, 2, 3, 10, 11, 13, 17};

void Check(bool rule) {
  if (!rule) ::abort();
}

bool GuardIntact(const std::vector<std::uint8_t>& block, std::size_t from) {
  return std::all_of(block.begin() + static_cast<std::ptrdiff_t>(from), block.end(),
                     [](std::uint8_t b) { return b == kGuard; });
}

// A terminal machine of its own and a driver without threads, made once per process.
void Prepare() {
  static const bool ready = [] {
    if (::getenv("KIV_ROOT") == nullptr) {
      std::string root = (std::filesystem::temp_directory_path() / "kiv-lzr-fuzz-XXXXXX").string();
      Check(::mkdtemp(root.data()) != nullptr);
      std::ofstream(std::filesystem::path(root) / "machine.ini") << "[machine]\nkind=terminal\n";
      kiv::machine::Use(root);
    }
    kiv::lzrmw::CreateDriver();
    return true;
  }();
  (void)ready;
}

std::uint32_t WordAt(const std::uint8_t* data) {
  std::uint32_t w;
  std::memcpy(&w, data, 4);
  return w;
}

}  // namespace

int ControlCode(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const std::uint32_t code = WordAt(data);
  if (std::find(kSkipped.begin(), kSkipped.end(), code) != kSkipped.end()) return 0;
  Prepare();
  const std::uint32_t outSize = WordAt(data + 4) % kOutLimit;
  const std::size_t inSize = size - 8;
  // Each block is followed by guard bytes that no request may touch.
  std::vector<std::uint8_t> in(data + 8, data + size);
  in.resize(inSize + kGuardBytes, kGuard);
  std::vector<std::uint8_t> out(outSize + kGuardBytes, kGuard);
  kiv::lzrmw::Dispatch(code, inSize == 0 ? nullptr : in.data(), static_cast<std::uint32_t>(inSize),
                       outSize == 0 ? nullptr : out.data(), outSize);
  Check(GuardIntact(in, inSize));
  Check(GuardIntact(out, outSize));
  return 0;
}

int SettingsFile(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const KeyTable& table = (data[0] & 1) == 0 ? SettingsKeys() : PluginKeys();
  std::vector<std::uint32_t> values(table.valueCount, 0);
  const std::int32_t result =
      ParseSettingsText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), table, values);
  Check(result == 0 || result == -2);
  for (std::size_t i = 0; i < values.size(); ++i) Check(values[i] <= table.limit(i));
  return 0;
}

}  // namespace kiv::lzr::fuzz
