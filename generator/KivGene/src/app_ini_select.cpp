#include "kivgene/app_ini_select.h"

#include "kivgene/app_ini_outputs.h"
#include "kivgene/design_ini.h"
#include "kivgene/run_state.h"
#include "kivgene/services.h"
#include "kivgene/settings.h"
#include "platform/codepage/format.h"

namespace kiv::gene {
namespace {

// "<field>=<column>" items: the field of this screen takes the value of the master's column.
// Items whose column the master does not have are left out.
std::u16string SetList(const CKivGeneMan& model, const CKivGene& control) {
  const CKivSheetMan& masters = CurrentRun().masterSheets;
  std::u16string list;
  for (const std::u16string& item : control.selectItems) {
    const std::size_t equals = item.find(u'=');
    const std::u16string_view itemView(item);
    const std::u16string_view field = itemView.substr(0, equals);
    const std::u16string_view column = equals == std::u16string::npos ? std::u16string_view() : itemView.substr(equals + 1);
    const int columnNumber = masters.GetFieldNum(control.selectName, column);
    if (columnNumber == 0) continue;
    if (!list.empty()) list += u',';
    list += kiv::text::Format(u"%d=%d", model.GetCtrlIDFromFieldName(field), columnNumber - 1);
  }
  return list;
}

}  // namespace

void CKivGeneSelectMan::Create(const CKivGeneMan& model) {
  CKivSheetMan& masters = CurrentRun().masterSheets;
  const bool realtime = KivGene_GetLookupMode() == u"REALTIME";
  const std::u16string hostAddress = KivGene_GetHostAddress();
  const std::u16string serverPort = KivGene_GetServerPort();
  // The masters are read through the workbook driver whatever the book's extension.
  const std::u16string connection =
      u"Driver={Microsoft Excel Driver (*.xls)};dbq=" + KivGene_GetMTBook() + u";READONLY=FALSE;EXCLUSIVE=Yes;";
  for (const auto& control : model.controls) {
    if (control->selectName.empty()) continue;
    masters.SetUseSheet(control->selectName);
    auto select = std::make_unique<CKivGeneSelect>();
    select->controlId = control->controlId;
    select->realtime = realtime;
    select->fileName = control->selectName + u".txt";
    select->ip = hostAddress;
    select->port = serverPort;
    select->command = u"ODBC_SELECT_W";
    select->argument1 = connection;
    // The master's first column is its key.
    select->argument2 = u"SELECT * FROM [" + control->selectName + u"$] WHERE [" +
                        masters.GetFieldName(control->selectName, 1) + u"]='%s';";
    select->set = SetList(model, *control);
    select->error = control->errorMode;
    select->loopStatus = control->fixedFlag != 0;
    selects_.push_back(std::move(select));
  }
}

void CKivGeneSelectMan::Print(AppIniText& out) const {
  out.Header(u"SELECT");
  int number = 1;
  for (const auto& select : selects_) {
    out.Numbered(number++, kiv::text::Format(u"%04d,SELECT_%04d", select->controlId, select->controlId));
  }
  out.EmptyLine();
  for (const auto& select : selects_) {
    out.Header(kiv::text::Format(u"SELECT_%04d", select->controlId));
    out.Key(u"REALTIME", select->realtime ? u"1" : u"0");
    out.Key(u"FILENAME", select->fileName);
    out.Key(u"IP", select->ip);
    out.Key(u"PORT", select->port);
    out.Key(u"CMD", select->command);
    out.Key(u"ARG1", select->argument1);
    out.Key(u"ARG2", select->argument2);
    out.Key(u"SET", select->set);
    out.Key(u"ERR", select->error);
    out.Key(u"LOOP_STATUS", select->loopStatus ? u"1" : u"0");
    out.EmptyLine();
  }
}

void KivGene_PrintSELECT(AppIniText& out, const CKivGeneMan& model) {
  CKivGeneSelectMan selects;
  selects.Create(model);
  selects.Print(out);
}

}  // namespace kiv::gene
