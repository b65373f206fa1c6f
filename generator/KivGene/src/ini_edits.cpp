#include "kivgene/ini_edits.h"

#include <array>
#include <functional>

#include "calltrace/stacklog_wrappers.h"
#include "common/csv.h"
#include "common/paths.h"
#include "kivgene/app_ini_writer.h"
#include "kivgene/exit_codes.h"
#include "kivgene/paths.h"
#include "kivgene/profile_value.h"
#include "kivgene/run_state.h"
#include "kivgene/settings.h"
#include "kivgene/trace.h"
#include "platform/codepage/format.h"
#include "platform/machine/hostpath.h"
#include "platform/text/text.h"

namespace kiv::gene {
namespace {

constexpr int kLastEntry = 99;

// Full path text of a path below folder (folder itself does not count); both as the machine
// maps them, so "..", "." and letter case cannot lead a path out unseen.
bool LiesBelow(std::u16string_view path, std::u16string_view folder) {
  const auto fullPath = kiv::machine::FullWindowsPath(path);
  auto fullFolder = kiv::machine::FullWindowsPath(folder);
  if (!fullPath || !fullFolder || fullFolder->empty()) return false;
  if (fullFolder->back() != u'\\') *fullFolder += u'\\';
  return fullPath->size() > fullFolder->size() &&
         kiv::text::EqualsNoCase(std::u16string_view(*fullPath).substr(0, fullFolder->size()), *fullFolder);
}

void ApplyEntries(const std::function<std::u16string(const std::u16string& key)>& read, std::u16string_view base,
                  std::u16string_view confinement) {
  for (int n = 1; n <= kLastEntry; ++n) {
    const std::u16string entry = read(kiv::text::Format(u"%02d", n));
    if (entry.empty()) return;
    const std::optional<IniEdit> edit = ParseIniEdit(entry);
    if (!edit) continue;
    const std::optional<std::u16string> target = IniEditTarget(edit->file, base, confinement);
    if (!target) {
      KIVGENE_TRACE_LINE(u"[INI] %02d left out: %s lies outside %s", n, edit->file.c_str(),
                         std::u16string(confinement).c_str());
      continue;
    }
    WritePrivateProfileString_Log(edit->section.c_str(), edit->key.c_str(), edit->value.c_str(), target->c_str());
    ForgetInputFiles();  // an edit may reach the run's own settings
  }
}

}  // namespace

std::optional<IniEdit> ParseIniEdit(std::u16string_view entry) {
  std::u16string line(entry);
  char16_t* cursor = line.data();
  std::array<std::u16string, 4> fields;
  for (std::u16string& field : fields) {
    const char16_t* text = kiv::cmn::csv_gettext(&cursor);
    if (text == nullptr) return std::nullopt;
    field = text;
  }
  return IniEdit{fields[0], fields[1], fields[2], fields[3]};
}

std::optional<std::u16string> IniEditTarget(std::u16string_view file, std::u16string_view base,
                                            std::u16string_view confinement) {
  std::u16string target = file.starts_with(u'.') ? JoinPath(CurrentRun().system, {u"APPMAN"}) : std::u16string(base);
  kiv::cmn::Kiv_PathCombine(target, std::u16string(file).c_str());
  if (target.empty() || !LiesBelow(target, confinement)) return std::nullopt;
  return target;
}

std::int32_t KivGene_CheckAppIniEdits() {
  const kiv::profile::Snapshot design = kiv::profile::Snapshot::Read(CurrentRun().designIni.c_str());
  for (int n = 1; n <= kLastEntry; ++n) {
    const std::u16string entry = ReadProfileValue(design, u"INI", kiv::text::Format(u"%02d", n));
    if (entry.empty()) break;
    const std::optional<IniEdit> edit = ParseIniEdit(entry);
    if (!edit) continue;
    // The lines the edit makes, measured as the writer measures its own.
    AppIniText lines;
    lines.Header(edit->section);
    lines.Key(edit->key, edit->value);
    if (!lines.Overlong()) continue;
    KIVGENE_TRACE_LINE(u" : [INI] %02d: the line of %s is longer than the %u characters a terminal reads", n,
                       lines.Overlong()->c_str(), static_cast<unsigned>(kTerminalLineLimit));
    const std::u16string_view file = kiv::cmn::Kiv_PathFindFileName(edit->file.c_str());
    if (kiv::text::EqualsNoCase(file, u"_DBDef.ini")) return kDBDefWrite;
    if (kiv::text::EqualsNoCase(file, u"_MTUsed.ini")) return kMTUsedWrite;
    return kAppIniWrite;
  }
  return kOk;
}

std::int32_t KivGene_UpdateIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_UpdateIni", u"");
  const std::u16string system = CurrentRun().system;
  ApplyEntries([](const std::u16string& key) { return GetSettingString(u"INI", key); }, system, system);
  KIVGENE_TRACE_END(u"%d", kOk);
  return kOk;
}

std::int32_t KivGene_UpdateAppIni() {
  KIVGENE_TRACE_START(nullptr, u"KivGene_UpdateAppIni", u"");
  const kiv::profile::Snapshot design = kiv::profile::Snapshot::Read(CurrentRun().designIni.c_str());
  const std::u16string folder = AppIniFolder();
  ApplyEntries([&](const std::u16string& key) { return ReadProfileValue(design, u"INI", key); }, folder, folder);
  KIVGENE_TRACE_END(u"%d", kOk);
  return kOk;
}

}  // namespace kiv::gene
