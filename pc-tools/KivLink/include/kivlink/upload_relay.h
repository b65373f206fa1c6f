// The link program's part in the upload chain (KIVLINK_PC): a terminal's uploaded data files and
// headers go from the folder where uploads arrive (SRC) to the data server's upload folder (DST),
// KivDBCmd processes them, and the result file goes back to SRC. The pairs the result file lists
// are taken out of SRC once the result is back; a relay that dies before that hands them over
// again, and the data server reports them from its record of stored pairs.
#pragma once

#include <cstdint>
#include <string>

namespace kiv::link {

// The exit code given for a KivDBCmd that could not be started: never 0, which would tell the
// terminal its files were processed.
inline constexpr std::uint32_t kDbCmdNotStarted = 9003;
// The code given when SRC and DST are one folder: the relay would delete the uploads it hands over.
inline constexpr std::uint32_t kSameFolders = 9005;

struct RelayFolders {
  std::u16string programFolder;  // where KivDBCmd lies
  std::u16string source;         // SRC
  std::u16string destination;    // DST
};

// Relays the files of one terminal ("%03d_%03d" of group and terminal) and returns the code the
// upload trigger is closed with: KivDBCmd's exit code, or kDbCmdNotStarted.
std::uint32_t RelayUpload(const RelayFolders& folders, std::uint32_t group, std::uint32_t terminal);

}  // namespace kiv::link
