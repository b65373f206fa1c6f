// The paths of a terminal type's set. The staging copy, the clean-up helpers, the link program
// that sends the set and the preview all hold its paths in MAX_PATH buffers: a file lying
// deeper could be written but never staged, sent or deleted again. The check measures every
// place a file of the set passes through before the type writes anything.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "kivgene/sheet.h"

namespace kiv::gene {

// The files of every type's set besides its application INIs.
inline constexpr std::array<std::u16string_view, 4> kGeneratedSetFiles{u"_Menu.ini", u"_MenuFrm.ini", u"_DBDef.ini",
                                                                        u"_MTUsed.ini"};

// Whether the sheet gets an application INI <SHEETNAME>.ini: neither a program item, a submenu
// marker nor a marked data sheet.
bool HasApplicationIni(const CKivSheet& sheet);

// For the current type: 0, or 3007 when a file of the set would lie on a path longer than
// MAX_PATH allows below SPEC, in the staging folders or in those of the types copied from it
// (the trace names the path).
std::int32_t KivGene_CheckSetPaths();

}  // namespace kiv::gene
