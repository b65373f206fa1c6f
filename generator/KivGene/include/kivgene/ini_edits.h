// The [INI] edits: "file,section,key,value" entries (keys 01 to 99 up to the first missing or
// empty one) that set keys of generated or installed INI files after the generation. Those of
// the settings file KivGene.ini may reach anything below the system folder; those of the
// design INI only the current type's folder below SPEC. An entry aimed elsewhere is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kiv::gene {

struct IniEdit {
  std::u16string file;
  std::u16string section;
  std::u16string key;
  std::u16string value;
};

// One entry's four CSV fields; nothing with fewer (a trailing comma ends the fields, so an
// entry with an empty value is left out too).
std::optional<IniEdit> ParseIniEdit(std::u16string_view entry);

// A file name of an entry: one beginning with "." is taken from the program's folder of the
// installation (<SYSTEM>\APPMAN), any other from base. Nothing when the file does not lie below
// confinement.
std::optional<std::u16string> IniEditTarget(std::u16string_view file, std::u16string_view base,
                                            std::u16string_view confinement);

// The design INI's entries before the run writes anything: 0, or the write code of the file an
// entry names (3035 _DBDef.ini, 3046 _MTUsed.ini, 3008 any other) when a line it would make
// is longer than a terminal reads. The edited files are sent to the terminal.
std::int32_t KivGene_CheckAppIniEdits();

// KivGene.ini [INI]: 0.
std::int32_t KivGene_UpdateIni();
// The design INI's [INI], applied to the current type's generated files before they are
// staged: 0.
std::int32_t KivGene_UpdateAppIni();

}  // namespace kiv::gene
