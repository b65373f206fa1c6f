#include "common/profile_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line_pieces.h"
#include "platform/codepage.h"
#include "platform/format.h"
#include "platform/machine.h"
#include "platform/text.h"
#include "settings_lookup.h"

#if defined(KIV_TERMINAL_BUILD)
#include "common/profile_writer.h"
#else
#include "platform/profile.h"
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

// Reads the file's lines in pieces of at most kPieceCapacity characters; a line longer than that
// gives only its first piece (the rest never starts a section or key).
class PieceReader {
 public:
  explicit PieceReader(std::FILE* file) : file_(file) {
    std::array<unsigned char, 2> mark{};
    wide_ = std::fread(mark.data(), 1, 2, file_) == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
    if (!wide_) std::rewind(file_);
  }

  // The next line's text, or false at the end of the file.
  bool NextLine(std::u16string_view& line) {
    for (;;) {
      std::size_t count = 0;
      bool endsLine = false;
      if (wide_) {
        count = detail::ReadWidePiece(file_, wide_buffer_.data(), kPieceCapacity);
        endsLine = count > 0 && wide_buffer_[count - 1] == u'\n';
      } else {
        count = detail::ReadNarrowPiece(file_, narrow_buffer_.data(), kPieceCapacity);
        endsLine = count > 0 && narrow_buffer_[count - 1] == '\n';
      }
      if (count == 0) return false;
      const bool continuation = in_long_line_;
      in_long_line_ = !endsLine;
      if (continuation) continue;
      if (wide_) {
        line = detail::LineText(wide_buffer_.data(), count);
      } else {
        converted_ = kiv::codepage::AnsiToUtf16(detail::LineText(narrow_buffer_.data(), count));
        line = converted_;
      }
      return true;
    }
  }

 private:
  std::FILE* file_;
  bool wide_ = false;
  bool in_long_line_ = false;
  std::array<char16_t, kPieceCapacity> wide_buffer_{};
  std::array<char, kPieceCapacity> narrow_buffer_{};
  std::u16string converted_;
};

}  // namespace

namespace detail {

std::optional<std::u16string> FindSetting(std::FILE* file, std::u16string_view section, std::u16string_view key) {
  const std::u16string header = u"[" + std::u16string(section) + u"]";
  PieceReader reader(file);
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
  const std::u16string_view fallback = defaultText != nullptr ? defaultText : u"";
  CopyBounded(out, size, fallback);
  if (section == nullptr || key == nullptr) return 0;
  const FilePtr handle = OpenForReading(file);
  if (!handle) return 0;

  const std::optional<std::u16string> value = detail::FindSetting(handle.get(), section, key);
  if (!value) return 0;
  CopyBounded(out, size, *value);
  return 1;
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
