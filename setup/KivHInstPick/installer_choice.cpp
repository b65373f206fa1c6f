#include "installer_choice.h"

#include <array>

#include "platform/base/lasterror.h"
#include "platform/registry/registry.h"
#include "setup/registry_text.h"

namespace kiv::setup {
namespace {

enum class Build { Armv4, Armv5, Armv5OnCE7 };

struct FamilyRow {
  std::u16string_view prefix;  // compared on its 11 characters, case-sensitive
  Build build;
};

constexpr std::array<FamilyRow, 5> kFamilies{{
    {u"NELVO ZK107", Build::Armv5OnCE7},
    {u"NELVO ZK103", Build::Armv4},
    {u"NELVO ZK105", Build::Armv4},
    {u"NELVO ZK106", Build::Armv5OnCE7},
    {u"NELVO ZK104", Build::Armv5},
}};
static_assert([] {
  for (const auto& row : kFamilies) {
    if (row.prefix.size() != 11) return false;
  }
  return true;
}());

constexpr win::DWORD kNameBufferBytes = 255;

}  // namespace

std::u16string_view InstallerFor(const std::optional<std::u16string>& platformName) {
  if (!platformName) return kInstallerArmv5;
  const std::u16string_view name = *platformName;
  for (const auto& row : kFamilies) {
    if (!name.starts_with(row.prefix)) continue;
    switch (row.build) {
      case Build::Armv4: return kInstallerArmv4;
      case Build::Armv5: return kInstallerArmv5;
      case Build::Armv5OnCE7: return name.find(u"CE7") != std::u16string_view::npos ? kInstallerArmv5 : kInstallerArmv4;
    }
  }
  return kInstallerArmv5;
}

std::optional<std::u16string> ReadPlatformName() {
  win::HKEY key = 0;
  if (win::RegOpenKeyEx(win::HKEY_LOCAL_MACHINE, u"Platform", 0, win::KEY_READ, &key) != win::ERROR_SUCCESS) {
    return std::nullopt;
  }
  auto name = ReadStringValue(key, u"Name", kNameBufferBytes);
  win::RegCloseKey(key);
  return name;
}

}  // namespace kiv::setup
