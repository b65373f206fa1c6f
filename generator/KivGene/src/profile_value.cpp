#include "kivgene/profile_value.h"

#include <array>

#include "platform/profile/profile.h"

namespace kiv::gene {

std::u16string ReadProfileValue(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                                std::u16string_view defaultText) {
  const std::u16string sectionText(section);
  const std::u16string keyText(key);
  const std::u16string defaultValue(defaultText);
  std::array<char16_t, 4096> value{};
  const win::DWORD length =
      win::GetPrivateProfileString(sectionText.c_str(), keyText.c_str(), defaultValue.c_str(), value.data(),
                                   static_cast<win::DWORD>(value.size()), file.c_str());
  return std::u16string(value.data(), length);
}

}  // namespace kiv::gene
