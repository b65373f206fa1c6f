#include "kivgene/design_ini.h"

#include <vector>

#include "common/profile_reader.h"
#include "kivgene/run_state.h"
#include "platform/text/text.h"

namespace kiv::gene {

std::u16string ReadDesignValue(const std::u16string& designIni, std::u16string_view section,
                               std::u16string_view key, std::size_t limit, std::u16string_view defaultText) {
  const std::u16string sectionText(section);
  const std::u16string keyText(key);
  const std::u16string defaultValue(defaultText);
  std::vector<char16_t> value(limit + 1);
  kiv::cmn::GetPrivateProfileStringWholeW(sectionText.c_str(), keyText.c_str(), value.data(),
                                          static_cast<std::int32_t>(value.size()), defaultValue.c_str(),
                                          designIni.c_str());
  return std::u16string(value.data());
}

std::int32_t ReadDesignLong(const std::u16string& designIni, std::u16string_view section,
                            std::u16string_view key, std::int32_t defaultValue) {
  const std::u16string sectionText(section);
  const std::u16string keyText(key);
  return kiv::cmn::GetPrivateProfileLong(sectionText.c_str(), keyText.c_str(), defaultValue, designIni.c_str());
}

std::u16string KivGene_GetDBBook() { return ReadDesignValue(CurrentRun().designIni, u"FILE", u"DBBOOK", kPathValueLimit); }

std::u16string KivGene_GetMTBook() { return ReadDesignValue(CurrentRun().designIni, u"FILE", u"MTBOOK", kShortValueLimit); }

std::u16string KivGene_GetFileType() { return ReadDesignValue(CurrentRun().designIni, u"FILE", u"TYPE", kShortValueLimit); }

std::u16string KivGene_GetOutputMode() {
  return ReadDesignValue(CurrentRun().designIni, u"MODE", u"OUTPUT", kShortValueLimit);
}

std::u16string KivGene_GetLookupMode() {
  return ReadDesignValue(CurrentRun().designIni, u"MODE", u"LOOKUP", kShortValueLimit);
}

std::u16string KivGene_GetSheetColor(std::u16string_view section) {
  return ReadDesignValue(CurrentRun().designIni, section, u"SHEETCOLOR", kShortValueLimit, u"255,248,211");
}

std::u16string KivGene_GetFontColor(std::u16string_view section) {
  static constexpr std::u16string_view kDefault = u"000,000,000";
  const std::u16string color = ReadDesignValue(CurrentRun().designIni, section, u"FONTCOLOR", kShortValueLimit, kDefault);
  // The add-in writes ",," for a sheet without a font colour of its own.
  return color == u",," ? std::u16string(kDefault) : color;
}

}  // namespace kiv::gene
