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

// Message numbers of KivMsgDM.ini the upload uses.
inline constexpr std::int32_t kUploadIncomplete = 8001;
inline constexpr std::int32_t kUploadNoDataFile = 8002;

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

// The records of one data file, kept in one buffer (a file holds many thousands).
class UploadRecords {
 public:
  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::u16string_view operator[](std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::u16string_view(text_).substr(begin, ends_[i] - begin);
  }
  // The text of the records so far, to append the next one to; End ends it.
  std::u16string& Text() { return text_; }
  void End() { ends_.push_back(text_.size()); }

 private:
  std::u16string text_;
  std::vector<std::size_t> ends_;
};

// The records of a data file's bytes: one per line, CR LF or LF removed (a narrow file is read
// as text); a last line without a line end counts.
UploadRecords SplitUploadRecords(std::string_view bytes, RecordForm form);

// Whether a data file's bytes end where a file written whole ends: empty, or after a line end
// (in UTF-16LE, `wide`, after a whole last character too). A copy cut short ends elsewhere, and
// storing it would lose the rest of its last record while the terminal deletes its own copy.
bool EndsWhole(std::string_view bytes, bool wide);

enum class DataFileRead { Read, Unreadable, Torn };

// Reads the data file (Windows path) into records: Unreadable when it cannot be opened, Torn
// when it does not end whole (no records then). `bytes`, when given, receives the file's bytes.
DataFileRead ReadUploadRecords(const std::u16string& path, RecordForm form, UploadRecords& records,
                               std::string* bytes = nullptr);

// The same check for a data file that is copied rather than read (appends), with its bytes.
DataFileRead CheckDataFileWhole(const std::u16string& path, bool wide, std::string* bytes = nullptr);

// A file's bytes (Windows path); false when it cannot be read.
bool ReadFileBytes(const std::u16string& path, std::string& bytes);

}  // namespace kiv::db
