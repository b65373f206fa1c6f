// Entries of the status bar's fuzz targets; the corpus replay test feeds them every committed file.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bezel::fuzz {

// The first byte picks a section and key, the rest is a Bezel.ini. Aborts when the reader's value
// is longer than its line piece, or when the writer's file is not UTF-16LE with CR LF lines or
// differs from the old file in any line but the written key's.
int SettingsFile(const std::uint8_t* data, std::size_t size);

// Eight bytes give year, month, day and day of week, the rest (UTF-16LE) is a week list and a
// format separated by a NUL. Aborts when a format without "%" is not copied as it is, or when the
// text grows more than a token's longest expansion allows.
int FormatDate(const std::uint8_t* data, std::size_t size);

}  // namespace bezel::fuzz
