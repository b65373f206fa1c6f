// Reading one upload pair: the header GGG_TTT_<name>.hdr ([DATA] END, CMD, ARG1..ARG4) and the
// collected data file GGG_TTT_<name>.txt, one record per line. Both come from a terminal: a
// header value longer than its command can hold is refused, never cut, and a record is a whole
// line however long it is, never split into two.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::db {

// Characters a header value may hold: ODBC_SELECT_EXEC_W's templates are longer.
inline constexpr std::size_t kHeaderValueChars = 1023;
inline constexpr std::size_t kSelectExecValueChars = 4095;

struct UploadHeader {
  std::int32_t end = 0;  // 0: the header is incomplete (or missing)
  std::u16string cmd;
  std::array<std::u16string, 4> args;  // ARG1..ARG4
  // The key of the first value longer than the command's limit; empty when every value fits.
  std::u16string overlong;
};

// The limit of the header values of a command.
std::size_t HeaderValueLimit(std::u16string_view cmd);

// Reads [DATA] of the header file (Windows path); a missing file reads as END 0.
UploadHeader ReadUploadHeader(const std::u16string& path);

// How a data file's bytes become records.
enum class RecordForm {
  Ansi,          // narrow text in the system code page (ODBC_EXEC, ODBC_EXEC2)
  WideOrBytes,   // UTF-16LE after FF FE, else narrow text one byte per character (the _W forms)
};

// The records of a data file's bytes: one per line, CR LF or LF removed (a narrow file is read
// as text); a last line without a line end counts.
std::vector<std::u16string> SplitUploadRecords(std::string_view bytes, RecordForm form);

// Reads the data file (Windows path) into records; false when it cannot be opened.
bool ReadUploadRecords(const std::u16string& path, RecordForm form, std::vector<std::u16string>& records);

}  // namespace kiv::db
