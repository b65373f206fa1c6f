#include "kivapp/numbered_list.h"

#include "platform/codepage/format.h"

namespace kiv::app {

void ReadNumberedEntries(CKivIni& ini, const std::function<void(const std::u16string& value)>& visit) {
  std::u16string key;
  std::u16string value;
  // A visit may read other sections: a dropped entry is noted as the list's own.
  const std::u16string list = ini.GetCurrentSection();
  for (int n = 1; n <= 99; ++n) {
    const int position = ini.NextKey(key, value);
    if (key != kiv::text::Format(u"%02d", n)) return;
    // An entry too long to be read whole is left out rather than used cut.
    if (ini.ValueTooLong()) {
      ini.LogValueTooLong(key, list);
    } else {
      visit(value);
    }
    ini.SetPosition(position);
  }
}

bool ReadNumberedSection(CKivIni& ini, const char16_t* section,
                         const std::function<void(const std::u16string& value)>& visit) {
  if (ini.MoveSection(section) < 0) return false;
  ReadNumberedEntries(ini, visit);
  return true;
}

}  // namespace kiv::app
