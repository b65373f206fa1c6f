// Settings requests: validating an offered pair, and the settings files LZRDRV.ini and
// LZRDecoder.ini. None of them changes the driver's current options: a caller reads or checks a
// pair, then applies it with control codes 4 and 18 and opens the session again.
#include <cstring>

#include "lzrreading/settings_file.h"
#include "lzrreading/settings_volume.h"
#include "option_tables.h"
#include "parts.h"
#include "validate.h"

namespace kiv::lzrmw {
namespace {

using lzr::LzrSettingsImage;

std::optional<std::u16string> SettingsFilePath(std::u16string_view file) {
  const auto volume = lzr::FindSettingsVolume(lzr::kFlashVolume, true);
  if (!volume) return std::nullopt;
  return lzr::SettingsPath(*volume, file);
}

// "NULL" names the default file on the flash volume, taken as it stands.
std::u16string PathOrDefault(std::u16string_view name) {
  return name == u"NULL" ? lzr::SettingsPath(lzr::kFlashVolume, lzr::kSettingsFileName) : std::u16string(name);
}

// The values read over the working copies, checked against the reference; the result into the
// image.
void ValidateInto(Driver& d, const lzr::IniValues& values, const LzrSettingsImage& base, const LzrSettingsImage& ref,
                  LzrSettingsImage& image) KIV_REQUIRES(d.requestLock) {
  d.workOptions = base.options;
  d.workCustomise = base.customise;
  lzr::ApplyValues(values, d.workOptions, d.workCustomise);
  d.refOptions = ref.options;
  d.refCustomise = ref.customise;
  ValidateWorkingPair(d);
  image.options = d.workOptions;
  image.customise = d.workCustomise;
}

std::int32_t Write(std::u16string_view path, const LzrSettingsImage& image) {
  const lzr::IniValues values = lzr::ValuesOf(image.options, image.customise);
  return lzr::WriteSettingsFile(path, lzr::SettingsText(lzr::SettingsKeys(), values, &FeatureSupported));
}

}  // namespace

std::int32_t ValidateWorkingPair(Driver& d) {
  ValidationLimits limits{d.limits, d.cmpChkFlag};
  return ValidateOptions(d.workOptions, d.workCustomise, d.refOptions, d.refCustomise, limits);
}

std::int32_t LoadSettings(Driver& d, LzrSettingsImage& image) {
  lzr::IniValues values = lzr::ValuesOf(image.options, image.customise);
  if (const auto path = SettingsFilePath(lzr::kSettingsFileName)) {
    lzr::CreateFoldersOf(*path);
    if (const std::int32_t r = lzr::ReadSettingsFile(*path, lzr::SettingsKeys(), values); r != 0) {
      image = DefaultImage();
      return r;
    }
  }
  // The incoming image is the base and the reference: bytes without a key keep its values.
  const LzrSettingsImage incoming = image;
  ValidateInto(d, values, incoming, incoming, image);
  return lzr::kOk;
}

std::int32_t SaveSettings(const LzrSettingsImage& image) {
  const auto path = SettingsFilePath(lzr::kSettingsFileName);
  return path ? Write(*path, image) : lzr::kFileNotAvailable;
}

std::int32_t SaveSettingsAs(std::u16string_view name, const LzrSettingsImage& image) {
  const std::u16string path = PathOrDefault(name);
  lzr::CreateFoldersOf(path);
  return Write(path, image);
}

std::int32_t LoadSettingsFrom(Driver& d, std::u16string_view name, LzrSettingsImage& image) {
  const LzrSettingsImage defaults = DefaultImage();
  if (name.empty()) {
    image = defaults;
    return lzr::kOk;
  }
  lzr::IniValues values = lzr::ValuesOf(defaults.options, defaults.customise);
  const std::int32_t r = lzr::ReadSettingsFile(PathOrDefault(name), lzr::SettingsKeys(), values);
  if (r == lzr::kFileNotAvailable) {
    d.workOptions = defaults.options;
    d.workCustomise = defaults.customise;
    image = defaults;
    return r;
  }
  // A malformed file keeps what was read before the bad line.
  ValidateInto(d, values, defaults, defaults, image);
  return lzr::kOk;
}

std::int32_t LoadDecoderSettings(Driver& d) {
  std::array<std::uint32_t, lzr::kPluginValueCount> values{};
  for (std::size_t n = 0; n < lzr::kPluginCodes; ++n) std::memcpy(&values[7 * n], &d.pluginCodes[n], 28);
  std::int32_t result = lzr::kOk;
  if (const auto path = SettingsFilePath(lzr::kDecoderSettingsFileName)) {
    result = lzr::ReadSettingsFile(*path, lzr::PluginKeys(), values);
    if (result == lzr::kOk)
      for (std::size_t n = 0; n < lzr::kPluginCodes; ++n) std::memcpy(&d.pluginCodes[n], &values[7 * n], 28);
  }
  for (std::size_t n = 0; n < lzr::kPluginCodes; ++n) {
    if (d.pluginCodes[n].returnValue == 0) d.pluginCodes[n].returnValue = 0x01000000u << n;
    d.pluginReturns[n] = d.pluginCodes[n].returnValue;
  }
  return result;
}

}  // namespace kiv::lzrmw
