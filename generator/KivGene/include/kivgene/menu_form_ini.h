// _MenuFrm.ini of the current terminal type: the menu screen from the template, and what the
// design decides in it: the real-time switches and how the menu starts the data send.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::gene {

// The [DATASEND] ARG value for the PC folder that receives the data: a CSV list that the menu
// program unquotes, fills with the terminal's group and terminal numbers and joins into
// /Y={USB,,} /T "<group>_<terminal>" "<folder>".
std::u16string DataSendArgument(std::u16string_view pcFolder);

// Always 0: nothing in it ends the chain.
std::int32_t KivGene_CreateMenuFormIni();

}  // namespace kiv::gene
