#include "bezel/status_sources.h"

#include <array>
#include <utility>

#include "platform/files/files.h"
#include "termsys/status.h"
#include "termsys/termsys.h"

namespace bezel {
namespace {

// Key input mode → key icon frame; every other mode shows frame 0.
static constexpr std::array<std::pair<std::uint32_t, int>, 5> kKeyIcons{{{2, 3}, {3, 4}, {4, 1}, {5, 2}, {10, 5}}};

constexpr std::uint32_t kSelectorCf = 2;
constexpr std::uint32_t kSelectorSd = 4;

bool HasAddress(std::u16string_view address) { return !address.empty() && address != u"0.0.0.0"; }

int IsCardReady(std::uint32_t selector) {
  std::array<char16_t, 260> folder{};
  SysGetSystemName(selector, folder.data());
  if (folder[0] == u'\0') return 1;
  win::WIN32_FIND_DATA found;
  const win::HANDLE search = win::FindFirstFile(folder.data(), &found);
  if (search == win::INVALID_HANDLE_VALUE) return 0;
  win::FindClose(search);
  return 1;
}

}  // namespace

int WlanPercentOf(std::int32_t rssiDbm) {
  const auto percent = static_cast<std::uint16_t>(2 * (rssiDbm + 90));
  if (percent > 1000) return 0;
  return percent > 100 ? 100 : percent;
}

int WlanLevelOf(int percent) {
  if (percent < 25) return 1;
  if (percent < 50) return 2;
  if (percent < 75) return 3;
  return 4;
}

int BatteryLevelOf(bool externalPower, std::optional<std::uint32_t> percent) {
  if (externalPower) return 0;
  if (!percent || *percent > 100) return 5;
  if (*percent < 25) return 1;
  if (*percent < 50) return 2;
  if (*percent < 75) return 3;
  return 4;
}

int KeyIconOf(std::uint32_t inputMode) {
  for (const auto& [mode, frame] : kKeyIcons) {
    if (mode == inputMode) return frame;
  }
  return 0;
}

}  // namespace bezel

int Bezel_GetWlanLevel(int* percent) {
  if (percent != nullptr) *percent = 0;
  const kiv::termsys::WlanStatus wlan = kiv::termsys::GetWlanStatus();
  // A failing signal query counts as no signal, as the other failures here do.
  if (!bezel::HasAddress(wlan.address) || !wlan.driverOpens || !wlan.rssiDbm) return 0;
  const int signal = bezel::WlanPercentOf(*wlan.rssiDbm);
  if (percent != nullptr) *percent = signal;
  return bezel::WlanLevelOf(signal);
}

std::u16string Bezel_GetWlanAddress() {
  const kiv::termsys::WlanStatus wlan = kiv::termsys::GetWlanStatus();
  if (!wlan.driverOpens) return std::u16string(bezel::kNoDriver);
  return bezel::HasAddress(wlan.address) ? wlan.address : std::u16string();
}

int Bezel_GetBatteryLevel() {
  const kiv::termsys::PowerStatus power = kiv::termsys::GetPowerStatus();
  return bezel::BatteryLevelOf(power.externalPower, power.batteryPercent);
}

int Bezel_GetKeyIcon() { return bezel::KeyIconOf(SysGetInputMode()); }

int Bezel_IsSdReady() { return bezel::IsCardReady(bezel::kSelectorSd); }
int Bezel_IsCfReady() { return bezel::IsCardReady(bezel::kSelectorCf); }
