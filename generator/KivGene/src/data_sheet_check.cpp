#include "kivgene/data_sheet_check.h"

#include <vector>

#include "kivgene/exit_codes.h"
#include "kivgene/profile_value.h"
#include "kivgene/run_state.h"
#include "kivgene/trace.h"
#include "platform/text/extract.h"
#include "platform/codepage/format.h"

namespace kiv::gene {

std::int32_t KivGene_CheckDataSheet() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CheckDataSheet", u"");
  std::vector<std::u16string> tables;
  const kiv::profile::Snapshot design = kiv::profile::Snapshot::Read(CurrentRun().designIni.c_str());
  for (int n = 1; n <= 99; ++n) {
    const std::u16string entry = ReadProfileValue(design, u"DATASHEET", kiv::text::Format(u"%02d", n));
    if (entry.empty()) break;
    std::u16string table;
    win::AfxExtractSubString(table, entry.c_str(), 1, u',');
    tables.push_back(std::move(table));
  }
  for (std::size_t i = 0; i < tables.size(); ++i) {
    for (std::size_t j = i + 1; j < tables.size(); ++j) {
      if (tables[i] == tables[j]) {
        KIVGENE_TRACE_END(u"%d", kDataSheetTwice);
        return kDataSheetTwice;
      }
    }
  }
  KIVGENE_TRACE_END(u"%d", kOk);
  return kOk;
}

}  // namespace kiv::gene
