#include "setup_fuzz_entry.h"

#include <cstdlib>
#include <span>
#include <string>

#include "setup/manifest.h"
#include "setup/version_text.h"

namespace kiv::setup::fuzz {

int SetupCabinet(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto cabinet = ReadSetupCabinet(std::span(data, size), &error);
  if (!cabinet) return 0;
  const auto& manifest = cabinet->manifest;
  if (!IsSafeFileName(manifest.appName) || !IsSafeDeviceFolder(manifest.installDir)) std::abort();
  for (const auto& file : manifest.files) {
    if (!IsSafeFileName(file.member) || !IsSafeDeviceFolder(file.targetFolder)) std::abort();
  }
  if (ParseManifest(FormatManifest(manifest), &error) != manifest) std::abort();
  return 0;
}

int VersionTexts(const std::uint8_t* data, std::size_t size) {
  std::u16string a, b;
  std::u16string* into = &a;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    if (unit == u'\n' && into == &a) {
      into = &b;
      continue;
    }
    into->push_back(unit);
  }
  if (CompareVersion(a, b) != -CompareVersion(b, a) || CompareVersion(a, a) != 0) std::abort();
  if (const auto number = PackVersionNumber(a); number && *number > 999999) std::abort();
  (void)CabinetVersion(a);
  (void)CabinetVersionPattern(b);
  (void)PackIsNewer(a, b);
  return 0;
}

}  // namespace kiv::setup::fuzz
