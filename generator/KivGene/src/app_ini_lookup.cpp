/*
 * Writes the LOOKUP section and one LOOKUP_<id> definition per key field, telling the runtime how
 * to fetch a master row for a typed key. A first pass over the controls groups the fields to fill
 * by master sheet; a second picks the key fields whose master is in that map. The list and the
 * definitions then run over the same key vector, so they name the same sections in the same order.
 */
#include "kivgene/app_ini_lookup.h"

#include <map>
#include <string>
#include <vector>

#include "kivgene/design_ini.h"
#include "kivgene/run_state.h"
#include "kivgene/services.h"
#include "kivgene/settings.h"
#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

// Display fields and non-key entry fields are filled from their master's columns.
bool IsFilledFromMaster(const CKivGene& control) {
  if (control.lookupSheet.empty()) return false;
  return control.controlKind == kDisplayField || (control.controlKind == kEntryField && control.lookupKeyFlag != 1);
}

// "<id>=<column from 0>" pairs of the fields each master fills, by master sheet name.
std::map<std::u16string, std::u16string> SetTextsByMaster(const CKivGeneMan& model) {
  std::map<std::u16string, std::u16string> sets;
  for (const auto& control : model.controls) {
    if (!IsFilledFromMaster(*control)) continue;
    // Registers the master with the run as used, which happens even if no key field turns out to
    // refer to it.
    CurrentRun().masterSheets.SetUseSheet(control->lookupSheet);
    std::u16string& set = sets[control->lookupSheet];
    if (!set.empty()) set += u',';
    // Columns count from 1 in the model and from 0 in the INI: control 1005 on column 3 becomes
    // "1005=2".
    set += kiv::text::Format(u"%04d=%d", control->controlId, control->lookupColumnNumber - 1);
  }
  return sets;
}

// Two key fields on the same master share one SET text but get separate sections, because the
// section name is built from the control id.
void PrintDefinition(AppIniText& out, const CKivGene& key, const std::u16string& set) {
  const std::u16string& sheet = key.lookupSheet;
  const std::u16string& column = key.lookupColumn;
  out.Header(kiv::text::Format(u"LOOKUP_%04d", key.controlId));
  out.Key(u"REALTIME", KivGene_GetLookupMode() == u"REALTIME" ? u"1" : u"0");
  out.Key(u"FILENAME", sheet + u".txt");
  out.Key(u"IP", KivGene_GetHostAddress());
  out.Key(u"PORT", KivGene_GetServerPort());
  out.Key(u"CMD", u"ODBC_SELECT_W");
  const std::u16string book = KivGene_GetMTBook();
  out.Line(kiv::text::Format(u"ARG1=Driver=%s;dbq=%s;READONLY=%s;EXCLUSIVE=%s;", u"{Microsoft Excel Driver (*.xls)}",
                             book.c_str(), u"FALSE", u"Yes"));
  // The runtime puts the typed key where the quoted %s stands.
  out.Line(kiv::text::Format(u"ARG2=SELECT * FROM [%s$] WHERE %s=%s", sheet.c_str(), column.c_str(), u"'%s'"));
  out.Key(u"SET", set);
  out.Key(u"ERR", key.errorMode);
  out.Key(u"LOOP_STATUS", key.fixedFlag == 1 ? u"1" : u"0");
  out.EmptyLine();
}

}  // namespace

void KivGene_PrintLOOKUP(AppIniText& out, const CKivGeneMan& model) {
  const std::map<std::u16string, std::u16string> sets = SetTextsByMaster(model);
  // A key field whose master fills no field has nothing to look up.
  std::vector<std::pair<const CKivGene*, const std::u16string*>> keys;
  for (const auto& control : model.controls) {
    // A key field is one whose column number equals its key flag: flag 1 on column 1 qualifies,
    // flag 1 on column 2 does not.
    if (control->lookupSheet.empty() || control->lookupColumnNumber != control->lookupKeyFlag) continue;
    const auto set = sets.find(control->lookupSheet);
    // The stored pointers stay valid because the map is const and outlives the vector.
    if (set != sets.end()) keys.emplace_back(control.get(), &set->second);
  }
  out.Header(u"LOOKUP");
  int number = 1;
  for (const auto& [key, set] : keys) {
    out.Numbered(number++, kiv::text::Format(u"%04d,LOOKUP_%04d", key->controlId, key->controlId));
  }
  out.EmptyLine();
  for (const auto& [key, set] : keys) PrintDefinition(out, *key, *set);
}

}  // namespace kiv::gene
