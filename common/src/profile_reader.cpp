#include "common/profile_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line_pieces.h"
#include "platform/base/unique_fd.h"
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

// A line is looked at in pieces of this many characters; only the first piece of a longer line
// counts (piece mode).
constexpr std::size_t kPieceCapacity = 4095;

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

// The position of the unit c in text from `from` on, or npos. Searched bytewise (memchr), as
// settings files are mostly made of lines that are skipped whole.
std::size_t FindUnit(std::string_view text, char c, std::size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  const void* hit = std::memchr(text.data() + from, c, text.size() - from);
  return hit == nullptr ? std::string_view::npos : static_cast<const char*>(hit) - text.data();
}
std::size_t FindUnit(std::u16string_view text, char16_t c, std::size_t from) {
  const char* bytes = reinterpret_cast<const char*>(text.data());
  const std::size_t count = text.size() * 2;
  for (std::size_t at = from * 2; at < count;) {
    const void* hit = std::memchr(bytes + at, c & 0xFF, count - at);
    if (hit == nullptr) return std::u16string_view::npos;
    const std::size_t found = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
    if (found % 2 == 0 && static_cast<unsigned char>(bytes[found + 1]) == (c >> 8)) return found / 2;
    at = found + 1;
  }
  return std::u16string_view::npos;
}

std::u16string_view Wide(std::u16string_view text, std::u16string&) { return text; }
// An 8-bit line is converted whole: a character's two bytes never lie in two lines.
std::u16string_view Wide(std::string_view text, std::u16string& converted) {
  converted = kiv::codepage::AnsiToUtf16(text);
  return converted;
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsHeaderOf(std::u16string_view line, std::u16string_view header, std::u16string&) {
  return kiv::text::EqualsNoCase(line, header);
}
// Most headers are plain ASCII, which the code page leaves as it is: compared without
// converting. An 8-bit line never has fewer bytes than its text has characters.
bool IsHeaderOf(std::string_view line, std::u16string_view header, std::u16string& converted) {
  if (line.size() < header.size()) return false;
  if (!IsAscii(line)) return kiv::text::EqualsNoCase(Wide(line, converted), header);
  if (line.size() != header.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (kiv::text::ToUpper(static_cast<char16_t>(line[i])) != kiv::text::ToUpper(header[i])) return false;
  return true;
}

// The rules of the reader on text held in memory. Every line is looked at as its first `cut`
// characters (a piece, or the limit of whole-line reading); a header selects the section or
// ends it, and only lines inside it are taken apart. Lines outside it are skipped to the next
// "[" that starts a line.
template <class Char>
std::optional<std::u16string> FindIn(std::basic_string_view<Char> text, std::u16string_view section,
                                     std::u16string_view key, std::size_t cut) {
  const std::u16string header = u"[" + std::u16string(section) + u"]";
  std::u16string converted;
  bool inSection = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!inSection) {
      std::size_t open = FindUnit(text, Char('['), pos);
      while (open != text.npos && open > 0 && text[open - 1] != Char('\n')) open = FindUnit(text, Char('['), open + 1);
      if (open == text.npos) return std::nullopt;
      pos = open;
    }
    const std::size_t lf = FindUnit(text, Char('\n'), pos);
    const std::size_t next = lf == text.npos ? text.size() : lf + 1;
    const std::basic_string_view<Char> line =
        detail::LineText(text.data() + pos, std::min(next - pos, cut));
    pos = next;
    if (!line.empty() && line.front() == Char('[')) {
      inSection = IsHeaderOf(line, header, converted);
      continue;
    }
    const std::u16string_view wide = Wide(line, converted);
    const std::size_t equals = wide.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (!kiv::text::EqualsNoCase(Trim(wide.substr(0, equals)), key)) continue;
    return std::u16string(Unquote(Trim(wide.substr(equals + 1))));
  }
  return std::nullopt;
}

// The file's bytes in one buffer of UTF-16 units, so that a UTF-16LE file's text is its units
// after the mark without a copy, and an 8-bit file's text its bytes. Not zero-filled: only the
// bytes read are ever looked at.
class FileText {
 public:
  // Room for `count` more bytes at Tail(); Grew(n) takes n of them.
  char* Tail(std::size_t count) {
    if (bytes_ + count > capacity_) {
      const std::size_t capacity = std::max(bytes_ + count, 2 * capacity_);
      auto units = std::make_unique_for_overwrite<char16_t[]>((capacity + 1) / 2);
      if (bytes_ > 0) std::memcpy(units.get(), units_.get(), bytes_);
      units_ = std::move(units);
      capacity_ = capacity;
    }
    return reinterpret_cast<char*>(units_.get()) + bytes_;
  }
  void Grew(std::size_t count) { bytes_ += count; }
  std::size_t Room() const { return capacity_ - bytes_; }

  std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key, std::size_t cut) const {
    const std::string_view bytes(reinterpret_cast<const char*>(units_.get()), bytes_);
    // FF FE starts UTF-16LE text; an odd last byte is no character.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
      return FindIn(std::u16string_view(units_.get() + 1, (bytes_ - 2) / 2), section, key, cut);
    return FindIn(bytes, section, key, cut);
  }

 private:
  std::unique_ptr<char16_t[]> units_;
  std::size_t capacity_ = 0;
  std::size_t bytes_ = 0;
};

// The whole file, or nothing when it cannot be opened. A read error ends the text where it
// happened, as the end of the file would.
std::optional<FileText> ReadFile(const char16_t* file) {
  if (file == nullptr) return std::nullopt;
  const auto host = kiv::machine::ToHostPath(file);
  if (!host) return std::nullopt;
  kiv::UniqueFd fd(::open(host->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  FileText text;
  // The size and room to see the end in the same buffer; a file that grows meanwhile gets more.
  text.Tail(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 64 * 1024);
  for (;;) {
    if (text.Room() == 0) text.Tail(64 * 1024);
    const ssize_t n = ::read(fd.get(), text.Tail(0), text.Room());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.Grew(static_cast<std::size_t>(n));
  }
  return text;
}

// The reader's work; cut as FindIn takes it.
int ReadSetting(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                const char16_t* defaultText, const char16_t* file, std::size_t cut) {
  const std::u16string_view fallback = defaultText != nullptr ? defaultText : u"";
  CopyBounded(out, size, fallback);
  if (section == nullptr || key == nullptr) return 0;
  const std::optional<FileText> text = ReadFile(file);
  if (!text) return 0;
  const std::optional<std::u16string> value = text->Find(section, key, cut);
  if (!value) return 0;
  CopyBounded(out, size, *value);
  return 1;
}

}  // namespace

namespace detail {

std::optional<std::u16string> FindSetting(std::FILE* file, std::u16string_view section, std::u16string_view key,
                                          std::size_t wholeLineLimit) {
  FileText text;
  for (std::size_t n; (n = std::fread(text.Tail(64 * 1024), 1, 64 * 1024, file)) > 0;) text.Grew(n);
  return text.Find(section, key, wholeLineLimit == 0 ? kPieceCapacity : wholeLineLimit);
}

}  // namespace detail

int GetPrivateProfileStringW(const char16_t* section, const char16_t* key, char16_t* out,
                             std::int32_t size, const char16_t* defaultText, const char16_t* file) {
  return ReadSetting(section, key, out, size, defaultText, file, kPieceCapacity);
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
