// The staging folder <USERDATA>\WORK\HTSEND\<type>\INI, from which the type's application
// transfer script sends the INI set to the terminal: the type's templates overlaid by its
// generated INIs. It only ever holds one complete set of one run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::gene {

std::u16string StagingFolder(std::u16string_view terminalType);

// Assembles the current type's set beside the staging folder and puts it in its place: 0, or
// 3031 when a folder or a copy fails (the staging folder then stays as it was).
std::int32_t KivGene_StageIni();

// Deletes the current type's staging folder, so that no set of a failed run can be sent.
void RemoveStaging();

// Makes the target type's folder below HTSEND an exact copy of the source type's: the copy is
// made beside it and takes its place only when complete. False, and the target as it was, on
// failure.
bool CopyStaging(std::u16string_view source, std::u16string_view target);

// The folders a type's set lies in on its way to the terminal: while assembled, staged and
// parked below HTSEND\<type>, and while copied to another type (CopyPlaces, below WORK).
std::vector<std::u16string> StagingPlaces(std::u16string_view terminalType);
std::vector<std::u16string> CopyPlaces();

}  // namespace kiv::gene
