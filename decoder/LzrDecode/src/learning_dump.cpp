// The text dumps of learning, appended after a learning read when "DecTblLog" asks for them.
#include <array>
#include <cstdarg>
#include <cstdio>

#include "decoder.h"
#include "learning.h"
#include "platform/base/handles.h"
#include "platform/files/files.h"

namespace kiv::lzr {
namespace {

// Appends formatted text to a fixed buffer; what does not fit is dropped.
class Text {
 public:
  Text(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {}
  void Add(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (used_ + 1 >= size_) return;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer_ + used_, size_ - used_, format, args);
    va_end(args);
    if (n > 0) used_ = std::min(used_ + static_cast<std::size_t>(n), size_ - 1);
  }
  std::size_t Size() const { return used_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t used_ = 0;
};

void AppendToFile(const char16_t* path, const char* text, std::size_t size) {
  const win::HANDLE file = win::CreateFile(path, win::GENERIC_WRITE, 0, nullptr, win::OPEN_ALWAYS,
                                           win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return;  // decoding goes on without the dump
  win::SetFilePointer(file, 0, nullptr, win::FILE_END);
  win::DWORD written = 0;
  win::WriteFile(file, text, static_cast<win::DWORD>(size), &written, nullptr);
  win::CloseHandle(file);
}

}  // namespace

std::size_t FormatParamTable(const Learning& l, char* buffer, std::size_t size) {
  Text text(buffer, size);
  for (std::size_t row = 0; row < kParamRows && l.table[row][0] != kParamEnd; ++row) {
    for (std::size_t i = 0; i < l.table[row].size() && l.table[row][i] != kParamEnd; ++i)
      text.Add("%3d", static_cast<int>(l.table[row][i]));
    text.Add("\r\n");
  }
  text.Add("\r\n\r\n");
  return text.Size();
}

std::size_t FormatRecentSets(const Learning& l, char* buffer, std::size_t size) {
  Text text(buffer, size);
  for (const LearnParamSet& s : l.recent) {
    if (s[0] == kParamEnd) break;
    text.Add("%3d %3d %3d %3d %3d %3d %3d %3d %3d %3d %3d\r\n", static_cast<int>(s[0]), static_cast<int>(s[1]),
             static_cast<int>(s[2]), static_cast<int>(s[3]), static_cast<int>(s[4]), static_cast<int>(s[5]),
             static_cast<int>(s[6]), static_cast<int>(s[7]), static_cast<int>(s[8]), static_cast<int>(s[9]),
             static_cast<int>(s[10]));
  }
  text.Add("\r\n\r\n");
  return text.Size();
}

void WriteLearningDumps(const Decoder& d) {
  std::array<char, kDumpBytes> text;
  if (d.decTblLog & 1) AppendToFile(u"\\LzrDecTbl.txt", text.data(), FormatParamTable(d.learning, text.data(), text.size()));
  if (d.decTblLog & 2) AppendToFile(u"\\LzrDecBak.txt", text.data(), FormatRecentSets(d.learning, text.data(), text.size()));
}

}  // namespace kiv::lzr
