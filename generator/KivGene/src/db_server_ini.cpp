#include "kivgene/db_server_ini.h"

#include "calltrace/stacklog_wrappers.h"
#include "kivgene/design_ini.h"
#include "kivgene/exit_codes.h"
#include "kivgene/paths.h"
#include "kivgene/settings.h"
#include "kivgene/trace.h"
#include "kivgene/transfer_scripts.h"

namespace kiv::gene {

std::int32_t KivGene_CreateDBIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_CreateDBIni", u"");
  const bool realTime = KivGene_GetOutputMode() == u"REALTIME" || KivGene_GetLookupMode() == u"REALTIME";
  const std::u16string file = JoinPath(VuvuduzFolder(), {u"KivDB.ini"});
  const std::u16string port = KivGene_GetServerPort();
  WritePrivateProfileString_Log(u"SERVER", u"REALTIME", realTime ? u"1" : u"0", file.c_str());
  WritePrivateProfileString_Log(u"REALTIME", u"PORT", port.c_str(), file.c_str());
  KIVGENE_TRACE_END(u"%d", kOk);
  return kOk;
}

}  // namespace kiv::gene
