#include "common/profile_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "settings_lookup.h"
#include "settings_text.h"

#if defined(KIV_TERMINAL_BUILD)
#include "common/profile_writer.h"
#else
#include "platform/profile/profile.h"
#endif

namespace kiv::cmn {
namespace {

// The reader's work; cut as SettingsText::Find takes it.
int ReadSetting(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                const char16_t* defaultText, const char16_t* file, std::size_t cut) {
  const std::u16string_view fallback = defaultText != nullptr ? defaultText : u"";
  detail::CopyBounded(out, size, fallback);
  if (section == nullptr || key == nullptr) return 0;
  const std::optional<detail::SettingsText> text = detail::ReadSettingsText(file);
  if (!text) return 0;
  std::optional<std::u16string> value = text->Find(section, key, cut);
  if (!value) return 0;
  detail::CopyBounded(out, size, *value);
  detail::WipeText(*value);
  return 1;
}

}  // namespace

namespace detail {

std::optional<std::u16string> FindSetting(std::FILE* file, std::u16string_view section, std::u16string_view key,
                                          std::size_t wholeLineLimit) {
  return ReadSettingsText(file).Find(section, key, wholeLineLimit == 0 ? kPieceCapacity : wholeLineLimit);
}

}  // namespace detail

int GetPrivateProfileStringW(const char16_t* section, const char16_t* key, char16_t* out,
                             std::int32_t size, const char16_t* defaultText, const char16_t* file) {
  return ReadSetting(section, key, out, size, defaultText, file, detail::kPieceCapacity);
}

int GetPrivateProfileStringWholeW(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                                  const char16_t* defaultText, const char16_t* file) {
  // Room for the value and a key part of up to one line piece in front of it.
  const std::size_t limit = static_cast<std::size_t>(std::max<std::int32_t>(size, 1)) + detail::kPieceCapacity;
  return ReadSetting(section, key, out, size, defaultText, file, limit);
}

std::int32_t GetPrivateProfileLong(const char16_t* section, const char16_t* key,
                                   std::int32_t defaultValue, const char16_t* file) {
  std::array<char16_t, 256> value{};
  const std::u16string defaultText = kiv::text::Format(u"%d", defaultValue);
  GetPrivateProfileStringW(section, key, value.data(), static_cast<std::int32_t>(value.size()),
                           defaultText.c_str(), file);
  return kiv::text::ParseLong(value.data());
}

int WritePrivateProfileLong(const char16_t* section, const char16_t* key, std::int32_t value,
                            const char16_t* file) {
  const std::u16string text = kiv::text::Format(u"%d", value);
#if defined(KIV_TERMINAL_BUILD)
  return WritePrivateProfileString(section, key, text.c_str(), file);
#else
  return win::WritePrivateProfileString(section, key, text.c_str(), file);
#endif
}

}  // namespace kiv::cmn
