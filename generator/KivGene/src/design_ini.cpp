#include "kivgene/design_ini.h"

#include <memory>

#include "common/settings_snapshot.h"
#include "kivgene/run_state.h"
#include "kivgene/trace.h"
#include "platform/text/text.h"

namespace kiv::gene {

namespace {

// The design is read once per run: every key after the first costs an index lookup instead of
// a read and a scan of the whole file.
const kiv::cmn::SettingsSnapshot& Design(const std::u16string& designIni) {
  RunState& run = CurrentRun();
  if (!run.design || run.designRead != designIni) {
    run.design = kiv::cmn::SettingsSnapshot::Read(designIni.c_str());
    run.designRead = designIni;
  }
  return *run.design;
}

}  // namespace

std::u16string ReadDesignValue(const std::u16string& designIni, std::u16string_view section,
                               std::u16string_view key, std::size_t limit, std::u16string_view defaultText) {
  const std::u16string sectionText(section);
  const std::u16string keyText(key);
  const std::u16string defaultValue(defaultText);
  const auto size = static_cast<std::int32_t>(limit + 1);
  // The reader always ends what it writes: a buffer of 8 K units is not cleared for every key.
  const auto value = std::make_unique_for_overwrite<char16_t[]>(limit + 1);
  const kiv::cmn::SettingsSnapshot& design = Design(designIni);
  design.GetStringWhole(sectionText.c_str(), keyText.c_str(), value.get(), size, defaultValue.c_str());
  // A cell list cut at the limit loses its last items: at least the trace says so.
  if (const auto whole = design.FindWhole(section, key, size); whole && whole->size() > limit) {
    KIVGENE_TRACE_LINE(u" : [%s] %s cut at %u of %u characters", sectionText.c_str(), keyText.c_str(),
                       static_cast<unsigned>(limit), static_cast<unsigned>(whole->size()));
  }
  return std::u16string(value.get());
}

std::int32_t ReadDesignLong(const std::u16string& designIni, std::u16string_view section,
                            std::u16string_view key, std::int32_t defaultValue) {
  const std::u16string sectionText(section);
  const std::u16string keyText(key);
  return Design(designIni).GetLong(sectionText.c_str(), keyText.c_str(), defaultValue);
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
