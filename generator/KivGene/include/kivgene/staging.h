// The staging folder <USERDATA>\WORK\HTSEND\<type>\INI, from which the type's application
// transfer script sends the INI set to the terminal: the type's templates overlaid by its
// generated INIs. It only ever holds one complete set of one run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::gene {

std::u16string StagingFolder(std::u16string_view terminalType);

// Assembles the current type's set beside the staging folder and puts it in its place: 0, or
// 3031 when a folder or a copy fails (the staging folder then stays as it was).
std::int32_t KivGene_StageIni();

// Deletes the current type's staging folder, so that no set of a failed run can be sent.
void RemoveStaging();

}  // namespace kiv::gene
