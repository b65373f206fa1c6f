#include "kivgene/menu_form_ini.h"

#include "kivgene/design_ini.h"
#include "kivgene/exit_codes.h"
#include "kivgene/menu_template.h"
#include "kivgene/trace.h"
#include "kivgene/transfer_scripts.h"

namespace kiv::gene {

std::u16string DataSendArgument(std::u16string_view pcFolder) {
  // The outer pair of quotes goes with the INI reading; every "" inside is one quote of the
  // command line once the CSV fields are read.
  return u"\"\"/Y={USB,,} /T \"\"\",$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,\"\"\" \"\"" +
         std::u16string(pcFolder) + u"\"\"\"\"";
}

std::int32_t KivGene_CreateMenuFormIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CreateMenuFormIni", u"");
  const std::u16string file = CopyMenuTemplate(u"_MenuFrm.ini");
  WriteMenuKey(file, u"REALTIME", u"DB", KivGene_GetOutputMode() == u"REALTIME" ? u"1" : u"0");
  WriteMenuKey(file, u"REALTIME", u"MT", KivGene_GetLookupMode() == u"REALTIME" ? u"1" : u"0");
  const std::u16string pcFolder = VuvuduzFolder();
  WriteMenuKey(file, u"DATASEND", u"ARG", DataSendArgument(pcFolder));
  WriteMenuKey(file, u"DATASEND", u"PATH", pcFolder + u"\\");
  KIVGENE_TRACE_END(u"%d", kOk);
  return kOk;
}

}  // namespace kiv::gene
