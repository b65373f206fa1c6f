#include "kivgene/menu_template.h"

#include "calltrace/stacklog_wrappers.h"
#include "common/file_ops.h"
#include "kivgene/paths.h"
#include "kivgene/run_state.h"
#include "platform/files/files.h"

namespace kiv::gene {

std::u16string TemplateIniFolder() {
  const RunState& run = CurrentRun();
  return JoinPath(run.system, {u"GENEMAN", run.currentType, run.templateLanguage, u"INI"});
}

std::u16string CopyMenuTemplate(std::u16string_view fileName) {
  const std::u16string folder = AppIniFolder();
  const std::u16string copy = JoinPath(folder, {fileName});
  const std::u16string source = JoinPath(TemplateIniFolder(), {fileName});
  kiv::cmn::SetReadOnlyFile(copy.c_str(), 0);
  win::CopyFile(source.c_str(), copy.c_str(), 0);
  kiv::cmn::SetReadOnlyFile(copy.c_str(), 0);
  return copy;
}

void WriteMenuKey(const std::u16string& file, std::u16string_view section, std::u16string_view key,
                  std::u16string_view value) {
  const std::u16string sectionText(section);
  const std::u16string keyText(key);
  const std::u16string valueText(value);
  WritePrivateProfileString_Log(sectionText.c_str(), keyText.c_str(), valueText.c_str(), file.c_str());
}

}  // namespace kiv::gene
