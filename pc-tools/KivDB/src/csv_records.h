// Records of CSV text as the text driver reads and writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::db {

// Fields split at commas outside quotes, quotes removed and doubled quotes made single; a
// record ends at CR LF, LF or CR outside quotes. An empty line is no record.
std::vector<std::vector<std::u16string>> ParseCsv(std::u16string_view text);

// One record with every value quoted and a CR LF line end.
std::u16string CsvRecord(const std::vector<std::u16string>& values);

}  // namespace kiv::db
