// The transfer scripts of the PC folder <SYSTEM>\VUVUDUZ, run by the PC-terminal link: print
// templates (PRTRcv.scr), all master files (MTRecv.scr), the staged INI set of a terminal type
// (ApRcv<type>.scr) and the clock (TimeSet.scr). Each is replaced whole or left as it was.
#pragma once

#include <cstdint>
#include <string>

namespace kiv::gene {

// <SYSTEM>\VUVUDUZ and the application transfer script of the current type in it.
std::u16string VuvuduzFolder();
std::u16string AppRecvScriptPath();

// Also makes the folder <USERDATA>\PRT that the script sends from: 0, 3025, 3026.
std::int32_t KivGene_CreatePRTRcv();
// 0, 3025, 3026.
std::int32_t KivGene_CreateMTRecv();
// ApRcv<current type>.scr: 0, 3027, 3028.
std::int32_t KivGene_CreateAppRecv();
// 0, 3032, 3033.
std::int32_t KivGene_CreateTimeSet();

}  // namespace kiv::gene
