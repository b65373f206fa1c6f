// The driver's constant settings data: defaults, the registry length limits, the range and
// selectable-value tables that settings programs ask for, and the feature table.
#pragma once

#include <array>
#include <cstdint>

#include "lzr/lzr_driver.h"
#include "lzr/lzr_options.h"

namespace kiv::lzrmw {

inline constexpr lzr::LzrSettingsImage DefaultImage() {
  lzr::LzrSettingsImage image{};
  image.options = lzr::DefaultLzrOptions();
  return image;
}

// The 34 registry length limits (Min and Max per symbology, in index order) and their defaults.
inline constexpr std::array<const char16_t*, 34> kLimitNames{
    u"Cd39Min",   u"Cd39Max",   u"Nw7_Min",   u"Nw7_Max",   u"WPCAMin",    u"WPCAMax",    u"WPC_Min",
    u"WPC_Max",   u"UPEAMin",   u"UPEAMax",   u"UPE_Min",   u"UPE_Max",    u"IDF_Min",    u"IDF_Max",
    u"ITF_Min",   u"ITF_Max",   u"Cd93Min",   u"Cd93Max",   u"C128Min",    u"C128Max",    u"MSI_Min",
    u"MSI_Max",   u"IATA_Min",  u"IATA_Max",  u"RSS14_Min", u"RSS14_Max",  u"RSSLtdMin",  u"RSSLtdMax",
    u"RSSExpMin", u"RSSExpMax", u"RSS14SMin", u"RSS14SMax", u"RSSExpSMin", u"RSSExpSMax"};
inline constexpr std::array<std::uint32_t, 34> kDefaultLimits{2, 52, 2, 63, 10, 18, 8, 13, 9,  12, 7,  7,
                                                              2, 67, 4, 94, 1, 70, 1, 98, 1,  57, 1,  65,
                                                              14, 14, 14, 14, 1, 74, 14, 14, 1, 74};

// The registry names of the twelve swing preset words: preset 1 to 3, each {OnHi, OffHi, OnLo,
// OffLo}.
inline constexpr std::array<const char16_t*, 12> kSwingNames{u"OnHi1", u"OffHi1", u"OnLo1", u"OffLo1",
                                                             u"OnHi2", u"OffHi2", u"OnLo2", u"OffLo2",
                                                             u"OnHi3", u"OffHi3", u"OnLo3", u"OffLo3"};

// Control code 57: the lengths each symbology supports.
const lzr::LzrOptions& OptionRanges();
// Control code 58: the values each option may take.
const std::array<std::uint8_t, lzr::kSelectableValuesSize>& SelectableValues();
// The CHKD list of symbology k in the selectable values (up to the end mark).
bool ChkdSelectable(std::size_t symbology, std::uint8_t value, std::uint32_t* onlyValue = nullptr);

// Control code 52 and the settings writer: 0 for a supported feature, else kNotSupported.
std::int32_t FeatureAnswer(std::uint32_t id);
bool FeatureSupported(std::int32_t id);

}  // namespace kiv::lzrmw
