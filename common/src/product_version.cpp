#include "common/product_version.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage/format.h"
#include "platform/process/version.h"

namespace kiv::cmn {

int Kiv_GetProductVersion(const char16_t* file, char16_t* out) {
  constexpr std::u16string_view kUnknown = u"0.0.0.0";
  if (out != nullptr) std::copy_n(kUnknown.data(), kUnknown.size() + 1, out);

  win::DWORD ignored = 0;
  const win::DWORD size = win::GetFileVersionInfoSize(file, &ignored);
  if (size == 0) return 0;
  std::vector<char16_t> block(static_cast<std::size_t>(size) + 1);
  if (!win::GetFileVersionInfo(file, 0, size, block.data())) return 0;

  void* translation = nullptr;
  win::UINT translationSize = 0;
  if (!win::VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &translation, &translationSize) ||
      translationSize < 4) {
    return 0;
  }
  const auto* languageAndCodePage = static_cast<const win::WORD*>(translation);
  const std::u16string table = kiv::text::Format(u"%04x%04x", languageAndCodePage[0], languageAndCodePage[1]);
  const std::u16string query = kiv::text::Format(u"\\StringFileInfo\\%s\\%s", table.c_str(), u"ProductVersion");

  void* value = nullptr;
  win::UINT valueLength = 0;
  // The resource was read: without a ProductVersion string the text stays "0.0.0.0".
  if (!win::VerQueryValue(block.data(), query.c_str(), &value, &valueLength) || value == nullptr) return 1;
  std::u16string_view version(static_cast<const char16_t*>(value), valueLength);
  version = version.substr(0, version.find(u'\0'));
  if (version.size() >= static_cast<std::size_t>(kProductVersionCapacity)) return 0;
  if (out != nullptr) std::copy_n(version.data(), version.size() + 1, out);
  return 1;
}

}  // namespace kiv::cmn
