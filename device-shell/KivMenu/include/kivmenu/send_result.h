// The upload result file the PC sends back (<GROUP>_<TERM>.rst in HTOUT): section [RESULT], keys
// "01", "02", ... each "code,count,count,file". It comes from outside the terminal, so a line
// deletes a data file only when it plainly names one of this terminal's upload files and says the
// PC accepted it; anything else deletes nothing and counts as a refusal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::menu {

// Message numbers of the result.
inline constexpr std::int32_t kResultAccepted = 0;
inline constexpr std::int32_t kResultRefused = 10004;

// Whether name is a bare file name of this terminal's upload data: <group>_<term>_<something>.txt
// (letter case ignored, as the terminal's file names), no folder part, no "..", not starting
// with ".".
bool IsUploadDataName(std::u16string_view name, std::u16string_view group, std::u16string_view term);

// One result line: true (with the data file's name in file) when its code is exactly the number
// 0 and its fourth field an upload data name of this terminal.
bool AcceptedResultLine(std::u16string_view value, std::u16string_view group, std::u16string_view term,
                        std::u16string& file);

// Reads the result file resultFile (Windows path text) and deletes from htout (Windows path text,
// no final backslash) each accepted data file and its ".hdr". kResultAccepted when every line
// was accepted and every file of sent (the names of the data files present when the send began)
// was accepted by a line; else kResultRefused, also when the file does not exist (the send
// asked for it): a file the PC did not say it took has not been sent.
std::int32_t ReadSendResult(const std::u16string& resultFile, const std::u16string& htout, std::u16string_view group,
                            std::u16string_view term, const std::vector<std::u16string>& sent);

}  // namespace kiv::menu
