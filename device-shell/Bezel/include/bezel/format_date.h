// The status bar's date text, shared with the PC's device tool that previews the bar.
#pragma once

#include <string>
#include <string_view>

// Appends to out the format with its tokens replaced, tried in this order at each position:
//   %YYYY four-digit year   %YY two-digit year   %MM month "%02d"   %M month "%2d"
//   %DD day "%02d"          %D day "%2d"         %W the dayOfWeek-th (0 = Sunday) comma-separated
//   field of weeks, empty when missing           %% stays "%%"
// Every other character is copied. Returns 1.
int Bezel_FormatDate(int year, int month, int day, int dayOfWeek, std::u16string_view weeks,
                     std::u16string_view format, std::u16string& out);
