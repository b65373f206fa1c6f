#include "settings_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "line_pieces.h"
#include "platform/base/unique_fd.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/hostpath.h"
#include "platform/text/text.h"

namespace kiv::cmn::detail {
namespace {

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
// Lines converted from the code page are wiped when the search ends, whatever it found.
struct WipedOnExit {
  std::u16string& text;
  ~WipedOnExit() { WipeText(text); }
};

template <class Char>
std::optional<std::u16string> FindIn(std::basic_string_view<Char> text, std::u16string_view section,
                                     std::u16string_view key, std::size_t cut) {
  const std::u16string header = u"[" + std::u16string(section) + u"]";
  std::u16string converted;
  const WipedOnExit wiped{converted};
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
    const std::basic_string_view<Char> line = LineText(text.data() + pos, std::min(next - pos, cut));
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

}  // namespace

std::u16string_view Trim(std::u16string_view s) {
  std::size_t first = 0;
  while (first < s.size() && kiv::text::IsSpace(s[first])) ++first;
  std::size_t last = s.size();
  while (last > first && kiv::text::IsSpace(s[last - 1])) --last;
  return s.substr(first, last - first);
}

void WipeText(std::u16string& text) {
  text.resize(text.capacity());
  ::explicit_bzero(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}

void CopyBounded(char16_t* out, std::int32_t size, std::u16string_view text) {
  if (out == nullptr || size < 1) return;
  std::size_t count = std::min(text.size(), static_cast<std::size_t>(size) - 1);
  if (count < text.size() && count > 0 && text[count - 1] >= 0xD800 && text[count - 1] <= 0xDBFF) --count;
  text.copy(out, count);
  out[count] = 0;
}

std::u16string_view Unquote(std::u16string_view value) {
  if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"') return value.substr(1, value.size() - 2);
  return value;
}

std::size_t FindUnit(std::string_view text, char c, std::size_t from) {
  if (from >= text.size()) return std::string_view::npos;
  const void* hit = std::memchr(text.data() + from, c, text.size() - from);
  return hit == nullptr ? std::string_view::npos : static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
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

std::u16string_view Wide(std::string_view text, std::u16string& converted) {
  std::u16string line = kiv::codepage::AnsiToUtf16(text);
  WipeText(converted);  // the line before may have held a pass key
  converted.swap(line);
  return converted;
}

SettingsText::SettingsText(SettingsText&& other) noexcept
    : units_(std::move(other.units_)), capacity_(other.capacity_), bytes_(other.bytes_) {
  other.capacity_ = other.bytes_ = 0;
}

SettingsText& SettingsText::operator=(SettingsText&& other) noexcept {
  if (this != &other) {
    Wipe();
    units_ = std::move(other.units_);
    capacity_ = other.capacity_;
    bytes_ = other.bytes_;
    other.capacity_ = other.bytes_ = 0;
  }
  return *this;
}

void SettingsText::Wipe() {
  if (units_ != nullptr && bytes_ > 0) ::explicit_bzero(units_.get(), bytes_);
}

char* SettingsText::Tail(std::size_t count) {
  if (bytes_ + count > capacity_) {
    const std::size_t capacity = std::max(bytes_ + count, 2 * capacity_);
    auto units = std::make_unique_for_overwrite<char16_t[]>((capacity + 1) / 2);
    if (bytes_ > 0) std::memcpy(units.get(), units_.get(), bytes_);
    Wipe();
    units_ = std::move(units);
    capacity_ = capacity;
  }
  return reinterpret_cast<char*>(units_.get()) + bytes_;
}

bool SettingsText::IsWide() const {
  const std::string_view bytes = Bytes();
  return bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
}

std::u16string_view SettingsText::Units() const {
  return IsWide() ? std::u16string_view(units_.get() + 1, (bytes_ - 2) / 2) : std::u16string_view();
}

std::optional<std::u16string> SettingsText::Find(std::u16string_view section, std::u16string_view key,
                                                 std::size_t cut) const {
  return IsWide() ? FindIn(Units(), section, key, cut) : FindIn(Bytes(), section, key, cut);
}

std::optional<SettingsText> ReadSettingsText(const char16_t* file) {
  if (file == nullptr) return std::nullopt;
  const auto host = kiv::machine::Resolve(file);
  if (!host) return std::nullopt;
  // Only a regular file holds settings. The open does not wait: a FIFO or a device named as a
  // settings file would otherwise hold the reading program until a writer came along.
  kiv::UniqueFd fd(kiv::machine::OpenBeneath(*host, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  SettingsText text;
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

SettingsText ReadSettingsText(std::FILE* file) {
  SettingsText text;
  for (std::size_t n; (n = std::fread(text.Tail(64 * 1024), 1, 64 * 1024, file)) > 0;) text.Grew(n);
  return text;
}

}  // namespace kiv::cmn::detail
