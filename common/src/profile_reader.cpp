#include "common/profile_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line_pieces.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "settings_lookup.h"

#if defined(KIV_TERMINAL_BUILD)
#include "common/profile_writer.h"
#else
#include "platform/profile/profile.h"
#endif

namespace kiv::cmn {
namespace {

// Room for 4095 characters of a line and its terminator.
constexpr std::size_t kPieceCapacity = 4095;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const char16_t* file) {
  if (file == nullptr) return nullptr;
  const auto host = kiv::machine::ToHostPath(file);
  if (!host) return nullptr;
  return FilePtr(std::fopen(host->c_str(), "rb"));
}

// Copies text into out with room for size - 1 characters and a terminator, never leaving half
// of a surrogate pair at the cut.
void CopyBounded(char16_t* out, std::int32_t size, std::u16string_view text) {
  if (out == nullptr || size < 1) return;
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  if (count < text.size() && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
  text.copy(out, count);
  out[count] = 0;
}

std::u16string_view Trim(std::u16string_view s) {
  std::size_t first = 0;
  while (first < s.size() && kiv::text::IsSpace(s[first])) ++first;
  std::size_t last = s.size();
  while (last > first && kiv::text::IsSpace(s[last - 1])) --last;
  return s.substr(first, last - first);
}

std::u16string_view Unquote(std::u16string_view value) {
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') return value.substr(1, value.size() - 2);
  return value;
}

// Reads the file's lines in pieces of at most kPieceCapacity characters. In piece mode a line
// longer than that gives only its first piece (the rest never starts a section or key); in
// whole-line mode the pieces of a line are joined up to wholeLineLimit characters and the rest
// of the line is skipped.
class PieceReader {
 public:
  PieceReader(std::FILE* file, std::size_t wholeLineLimit) : file_(file), whole_line_limit_(wholeLineLimit) {
    std::array<unsigned char, 2> mark{};
    wide_ = std::fread(mark.data(), 1, 2, file_) == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
    if (!wide_) std::rewind(file_);
  }

  // The next line's text, or false at the end of the file.
  bool NextLine(std::u16string_view& line) {
    return wide_ ? NextLineOf(wide_buffer_, wide_line_, line) : NextLineOf(narrow_buffer_, narrow_line_, line);
  }

 private:
  std::size_t ReadPiece(char16_t* buffer) { return detail::ReadWidePiece(file_, buffer, kPieceCapacity); }
  std::size_t ReadPiece(char* buffer) { return detail::ReadNarrowPiece(file_, buffer, kPieceCapacity); }

  std::u16string_view Text(std::u16string_view text) { return text; }
  // ANSI text is converted once the line is whole: a character's two bytes may lie in two pieces.
  std::u16string_view Text(std::string_view text) {
    converted_ = kiv::codepage::AnsiToUtf16(text);
    return converted_;
  }

  template <class Char>
  bool NextLineOf(std::array<Char, kPieceCapacity>& buffer, std::basic_string<Char>& joined, std::u16string_view& line) {
    joined.clear();
    bool any = false;
    for (;;) {
      const std::size_t count = ReadPiece(buffer.data());
      if (count == 0) {
        if (!any) return false;
        break;  // a last line without a line end
      }
      const bool endsLine = buffer[count - 1] == Char('\n');
      const bool continuation = in_long_line_;
      in_long_line_ = !endsLine;
      if (whole_line_limit_ == 0) {
        if (continuation) continue;
        line = Text(detail::LineText(buffer.data(), count));
        return true;
      }
      if (joined.size() < whole_line_limit_) {
        joined.append(buffer.data(), std::min(count, whole_line_limit_ - joined.size()));
      }
      any = true;
      if (endsLine) break;
    }
    line = Text(detail::LineText(joined.data(), joined.size()));
    return true;
  }

  std::FILE* file_;
  std::size_t whole_line_limit_;  // 0: piece mode
  bool wide_ = false;
  bool in_long_line_ = false;
  std::array<char16_t, kPieceCapacity> wide_buffer_{};
  std::array<char, kPieceCapacity> narrow_buffer_{};
  std::u16string wide_line_;
  std::string narrow_line_;
  std::u16string converted_;
};

// The reader's work for an open file or none; wholeLineLimit as PieceReader takes it.
int ReadSetting(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                const char16_t* defaultText, const char16_t* file, std::size_t wholeLineLimit) {
  const std::u16string_view fallback = defaultText != nullptr ? defaultText : u"";
  CopyBounded(out, size, fallback);
  if (section == nullptr || key == nullptr) return 0;
  const FilePtr handle = OpenForReading(file);
  if (!handle) return 0;

  const std::optional<std::u16string> value = detail::FindSetting(handle.get(), section, key, wholeLineLimit);
  if (!value) return 0;
  CopyBounded(out, size, *value);
  return 1;
}

}  // namespace

namespace detail {

std::optional<std::u16string> FindSetting(std::FILE* file, std::u16string_view section, std::u16string_view key,
                                          std::size_t wholeLineLimit) {
  const std::u16string header = u"[" + std::u16string(section) + u"]";
  PieceReader reader(file, wholeLineLimit);
  bool inSection = false;
  std::u16string_view line;
  while (reader.NextLine(line)) {
    if (!line.empty() && line.front() == u'[') {
      inSection = kiv::text::EqualsNoCase(line, header);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (!kiv::text::EqualsNoCase(Trim(line.substr(0, equals)), key)) continue;
    return std::u16string(Unquote(Trim(line.substr(equals + 1))));
  }
  return std::nullopt;
}

}  // namespace detail

int GetPrivateProfileStringW(const char16_t* section, const char16_t* key, char16_t* out,
                             std::int32_t size, const char16_t* defaultText, const char16_t* file) {
  return ReadSetting(section, key, out, size, defaultText, file, 0);
}

int GetPrivateProfileStringWholeW(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                                  const char16_t* defaultText, const char16_t* file) {
  // Room for the value and a key part of up to one line piece in front of it.
  const std::size_t limit = static_cast<std::size_t>(std::max<std::int32_t>(size, 1)) + kPieceCapacity;
  return ReadSetting(section, key, out, size, defaultText, file, limit);
}

std::int32_t GetPrivateProfileLong(const char16_t* section, const char16_t* key,
                                   std::int32_t defaultValue, const char16_t* file) {
  std::array<char16_t, 256> value{};
  const std::u16string defaultText = kiv::text::Format(u"%d", defaultValue);
  GetPrivateProfileStringW(section, key, value.data(), static_cast<std::int32_t>(value.size()),
                           defaultText.c_str(), file);
  return kiv::text::ParseLong(value.data());
}

int WritePrivateProfileLong(const char16_t* section, const char16_t* key, std::int32_t value,
                            const char16_t* file) {
  const std::u16string text = kiv::text::Format(u"%d", value);
#if defined(KIV_TERMINAL_BUILD)
  return WritePrivateProfileString(section, key, text.c_str(), file);
#else
  return win::WritePrivateProfileString(section, key, text.c_str(), file);
#endif
}

}  // namespace kiv::cmn
