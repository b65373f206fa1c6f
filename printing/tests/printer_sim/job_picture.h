// A job as the printer would print it, as a PNG on the platform canvas: each command on a line
// of its own with control bytes drawn as marks (<STX>, <ETX>, <ESC>, <1F>...), text in the
// system code page, and the Code 39 commands (ESC B1, D1 or BD1, two digits of narrow-bar
// width, three of height, then the data up to the next control byte) drawn as bars by zint, so
// that a reader of pictures (zbarimg) reads the codes back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace printer_sim {

// The Code 39 data of the job's bar code commands, as sent (start and stop characters included).
std::vector<std::string> Code39Commands(std::string_view job);

bool RenderJob(std::string_view job, const std::filesystem::path& png);

// What zbarimg reads in a picture, one symbol a line ("CODE-39:" prefixes dropped); nothing
// when it reads nothing or cannot run.
std::optional<std::vector<std::string>> ReadBackWithZbarimg(const std::filesystem::path& png);

}  // namespace printer_sim
