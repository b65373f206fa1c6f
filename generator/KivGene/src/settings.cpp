#include "kivgene/settings.h"

#include "kivgene/exit_codes.h"
#include "kivgene/profile_value.h"
#include "platform/text/extract.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

std::u16string& SettingsPath() {
  static std::u16string path;
  return path;
}

// Splits at every separator; empty items are kept.
std::vector<std::u16string> Split(const std::u16string& text, char16_t separator) {
  std::vector<std::u16string> items;
  std::u16string item;
  for (int i = 0; win::AfxExtractSubString(item, text.c_str(), i, separator); ++i) items.push_back(item);
  return items;
}

}  // namespace

void SetSettingsFile(std::u16string windowsPath) { SettingsPath() = std::move(windowsPath); }

const std::u16string& SettingsFile() { return SettingsPath(); }

std::u16string GetSettingString(std::u16string_view section, std::u16string_view key,
                                std::u16string_view defaultText) {
  if (SettingsPath().empty()) return std::u16string(defaultText);
  return ReadInputValue(SettingsPath(), section, key, defaultText);
}

bool IsPlainFolderName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  // Windows drops trailing blanks and dots, so such a name would name another folder.
  if (name.back() == u' ' || name.back() == u'.') return false;
  for (const char16_t c : name) {
    if (c < 0x20) return false;
    if (std::u16string_view(u"<>:\"/\\|?*").find(c) != std::u16string_view::npos) return false;
  }
  return true;
}

namespace {

std::vector<std::u16string> TerminalTypeItems() { return Split(GetSettingString(u"GENE", u"DEVICE", u"9"), u','); }
std::vector<std::u16string> DeviceCopyItems() { return Split(GetSettingString(u"GENE", u"DEVICE_COPY"), u','); }

std::optional<DeviceCopy> ParseDeviceCopy(const std::u16string& item) {
  const std::size_t equals = item.find(u'=');
  if (equals == std::u16string::npos) return std::nullopt;
  DeviceCopy copy{item.substr(0, equals), item.substr(equals + 1)};
  if (!IsPlainFolderName(copy.target) || !IsPlainFolderName(copy.source)) return std::nullopt;
  if (kiv::text::EqualsNoCase(copy.target, copy.source)) return std::nullopt;
  return copy;
}

}  // namespace

std::vector<std::u16string> ReadTerminalTypes() {
  std::vector<std::u16string> types;
  for (std::u16string& item : TerminalTypeItems()) {
    if (IsPlainFolderName(item)) types.push_back(std::move(item));
  }
  return types;
}

std::optional<RefusedTypeItem> FindRefusedTypeItem() {
  for (const std::u16string& item : TerminalTypeItems()) {
    if (!IsPlainFolderName(item)) return RefusedTypeItem{u"DEVICE", item, kAppIniCreate};
  }
  for (const std::u16string& item : DeviceCopyItems()) {
    if (!item.empty() && !ParseDeviceCopy(item)) return RefusedTypeItem{u"DEVICE_COPY", item, kStagingCopy};
  }
  return std::nullopt;
}

std::u16string ReadTemplateLanguage() { return GetSettingString(u"GENE", u"LANGPATH", u"en"); }

std::vector<DeviceCopy> ReadDeviceCopies() {
  std::vector<DeviceCopy> copies;
  for (const std::u16string& item : DeviceCopyItems()) {
    if (std::optional<DeviceCopy> copy = ParseDeviceCopy(item)) copies.push_back(std::move(*copy));
  }
  return copies;
}

std::u16string ReadSubMenuStartSymbol() { return GetSettingString(u"SUBMENU", u"STARTSYMBOL", u"<"); }

std::u16string ReadSubMenuEndSymbol() { return GetSettingString(u"SUBMENU", u"ENDSYMBOL", u">"); }

std::u16string KivGene_GetCEInstall() { return GetSettingString(u"PATH", u"CEINSTALL"); }

std::u16string KivGene_GetServerPort() { return GetSettingString(u"SERVER", u"PORT"); }

std::u16string ReadHostAddressSetting() { return GetSettingString(u"SERVER", u"IP"); }

}  // namespace kiv::gene
