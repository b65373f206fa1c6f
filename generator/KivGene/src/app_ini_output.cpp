#include <string>
#include <vector>

#include "kivgene/app_ini_output_copy.h"
#include "kivgene/app_ini_output_definition.h"
#include "kivgene/app_ini_output_inifile.h"
#include "kivgene/app_ini_output_master.h"
#include "kivgene/app_ini_output_record.h"
#include "kivgene/app_ini_output_texts.h"
#include "kivgene/app_ini_output_userfunc.h"
#include "kivgene/app_ini_outputs.h"
#include "kivgene/exit_codes.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

std::vector<CKivGeneOutput> BuildOutputs(const CKivGeneMan& model, const OutputTexts& texts) {
  std::vector<CKivGeneOutput> outputs;
  if (!model.outputLibrary.empty()) {
    outputs.push_back(UserFunctionOutput(texts, model.outputLibrary, model.outputArgument));
    return outputs;
  }
  const std::u16string& mode = model.outputMode;
  if (mode.empty()) {
    outputs.push_back(RecordOutput(texts, false));
    return outputs;
  }
  const bool add = kiv::text::EqualsNoCase(mode, u"ADD");
  if (add && texts.outputSheet.empty()) {
    outputs.push_back(RecordOutput(texts, true));
    return outputs;
  }
  if (add) {
    outputs.push_back(MasterOutput(texts, u"ADD"));
  } else if (kiv::text::EqualsNoCase(mode, u"UPDATE")) {
    outputs.push_back(MasterOutput(texts, u"UPDATE"));
  } else if (kiv::text::EqualsNoCase(mode, u"INI")) {
    outputs.push_back(IniFileOutput(model));
    return outputs;
  }
  if (model.outputLogFlag != 0) outputs.push_back(SelectInsertOutput(texts));
  if (model.outputDeleteFlag != 0) outputs.push_back(DeleteOutput(texts));
  outputs.push_back(FileCopyOutput(texts));
  return outputs;
}

// Values a data-server template takes: one a "%s"; -1 for a conversion the server cannot fill.
int TemplateValueCount(std::u16string_view statement) {
  int count = 0;
  for (std::size_t at = statement.find(u'%'); at != std::u16string_view::npos; at = statement.find(u'%', at + 2)) {
    if (at + 1 == statement.size()) return -1;
    if (statement[at + 1] == u's') {
      ++count;
    } else if (statement[at + 1] != u'%') {
      return -1;
    }
  }
  return count;
}

// The data server fills a template's placeholders with a record's values in DATA order, so
// every column must have exactly one value behind it. The extra column names stand in the
// templates as they are, where a "%" would be read as a placeholder.
bool ValuesMatchColumns(const OutputTexts& texts, const std::vector<CKivGeneOutput>& outputs) {
  const int extraColumns = CommaItemCount(texts.extraNames);
  if (CommaItemCount(texts.extraSizes) != extraColumns || CommaItemCount(texts.extraData) != extraColumns) return false;
  if (texts.extraNames.find(u'%') != std::u16string::npos) return false;
  for (const CKivGeneOutput& output : outputs) {
    if (output.request.command != u"ODBC_EXEC2_W" || output.data.empty()) continue;
    if (TemplateValueCount(output.request.arguments[2]) != CommaItemCount(output.data)) return false;
  }
  return true;
}

}  // namespace

std::int32_t KivGene_PrintOUTPUT(AppIniText& out, const CKivGeneMan& model) {
  if (model.IsRecordsEntries() != 1) {
    out.Header(u"OUTPUT");
    out.EmptyLine();
    return kOk;
  }
  const OutputTexts texts = CollectOutputTexts(model);
  const std::vector<CKivGeneOutput> outputs = BuildOutputs(model, texts);
  // An INI file takes no extra fields.
  const bool usesExtraFields = outputs.front().mode != u"INI";
  if (usesExtraFields && !ValuesMatchColumns(texts, outputs)) return kAddFieldMismatch;
  // The list names exactly the definitions written: the runtime would read a missing one as
  // an empty output.
  out.Header(u"OUTPUT");
  for (std::size_t n = 1; n <= outputs.size(); ++n) {
    out.Numbered(static_cast<int>(n), kiv::text::Format(u"OUTPUT_%02d", static_cast<int>(n)));
  }
  for (std::size_t n = 1; n <= outputs.size(); ++n) outputs[n - 1].Print(out, static_cast<int>(n));
  return kOk;
}

}  // namespace kiv::gene
