#include "bezel/settings_file.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/files/locked_update.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace bezel::detail {
namespace {

// The reader's line buffer holds 1024 characters with the terminator.
constexpr std::size_t kPieceLength = 1023;

bool HasMark(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xFE;
}

}  // namespace

std::u16string FileText(std::string_view bytes) {
  if (HasMark(bytes)) return kiv::utf16le::FromBytes(bytes.substr(2));
  std::u16string text;
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t lf = bytes.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
    text += kiv::codepage::AnsiToUtf16(bytes.substr(start, end - start));
    start = end;
  }
  return text;
}

// Lines without their LF; a final LF starts no line.
std::vector<std::u16string_view> Lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t lf = text.find(u'\n', start);
    const std::size_t end = lf == std::u16string_view::npos ? text.size() : lf;
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

namespace {

// What the reader sees of a line: its first piece, cut at its last CR.
std::u16string_view ReadPiece(std::u16string_view line) {
  line = line.substr(0, kPieceLength);
  const std::size_t cr = line.rfind(u'\r');
  return cr == std::u16string_view::npos ? line : line.substr(0, cr);
}

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && kiv::text::IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && kiv::text::IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsHeaderOf(std::u16string_view line, std::u16string_view section) {
  return line.size() == section.size() + 2 && line.front() == u'[' && line.back() == u']' &&
         kiv::text::EqualsNoCase(line.substr(1, section.size()), section);
}

}  // namespace

std::optional<std::u16string> FindSetting(std::string_view bytes, std::u16string_view section,
                                          std::u16string_view key) {
  const std::u16string text = FileText(bytes);
  bool inSection = false;
  for (const std::u16string_view whole : Lines(text)) {
    const std::u16string_view line = ReadPiece(whole);
    if (line.starts_with(u'[')) {
      inSection = IsHeaderOf(line, section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (kiv::text::EqualsNoCase(Trim(line.substr(0, equals)), key)) {
      return std::u16string(line.substr(equals + 1));
    }
  }
  return std::nullopt;
}

std::optional<std::string> RewriteSetting(std::string_view bytes, std::u16string_view section,
                                          std::u16string_view key, std::u16string_view value) {
  const std::u16string header = u"[" + std::u16string(section) + u"]";
  const std::u16string prefix = std::u16string(key) + u"=";
  const std::u16string text = FileText(bytes);
  std::u16string out;
  bool inSection = false;
  bool replaced = false;
  for (std::u16string_view line : Lines(text)) {
    if (line.ends_with(u'\r')) line.remove_suffix(1);
    if (line.starts_with(u'[')) {
      inSection = line == header;
    } else if (inSection && line.starts_with(prefix)) {
      line = {};
      out += prefix;
      out += value;
      replaced = true;
    }
    out += line;
    out += u"\r\n";
  }
  if (!replaced) return std::nullopt;
  return "\xFF\xFE" + kiv::utf16le::ToBytes(out);
}

}  // namespace bezel::detail

namespace {

void CopyBounded(char16_t* out, std::int32_t size, std::u16string_view text) {
  if (out == nullptr || size < 1) return;
  const std::size_t count = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::copy_n(text.begin(), count, out);
  out[count] = u'\0';
}

std::optional<std::string> FileBytes(const char16_t* file) {
  if (file == nullptr) return std::nullopt;
  const auto host = kiv::machine::ToHostPath(file);
  std::string bytes;
  if (!host || kiv::lockedupdate::ReadWhole(*host, bytes) != 0) return std::nullopt;
  return bytes;
}

bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

}  // namespace

int Bezel_GetProfileString(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                           const char16_t* defaultText, const char16_t* file) {
  CopyBounded(out, size, defaultText != nullptr ? defaultText : u"");
  if (section == nullptr || key == nullptr) return 0;
  const std::optional<std::string> bytes = FileBytes(file);
  if (!bytes) return 0;
  const std::optional<std::u16string> value = bezel::detail::FindSetting(*bytes, section, key);
  if (!value) return 0;
  CopyBounded(out, size, *value);
  return 1;
}

std::int32_t Bezel_GetProfileLong(const char16_t* section, const char16_t* key, std::int32_t defaultValue,
                                  const char16_t* file) {
  std::array<char16_t, 256> value{};
  const std::u16string defaultText = kiv::text::Utf8ToUtf16(std::to_string(defaultValue));
  Bezel_GetProfileString(section, key, value.data(), static_cast<std::int32_t>(value.size()), defaultText.c_str(),
                         file);
  return kiv::text::ParseLong(value.data());
}

int Bezel_WriteProfileString(const char16_t* section, const char16_t* key, const char16_t* value,
                             const char16_t* file) {
  if (section == nullptr || key == nullptr || value == nullptr || file == nullptr) return 0;
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) return 0;
  const auto host = kiv::machine::ToHostPath(file);
  if (!host) return 0;
  bool replaced = false;
  const int error = kiv::lockedupdate::Update(*host, [&](const std::string* current, std::string& next) {
    if (current == nullptr) return false;
    std::optional<std::string> rewritten = bezel::detail::RewriteSetting(*current, section, key, value);
    if (!rewritten) return false;
    next = std::move(*rewritten);
    replaced = true;
    return true;
  });
  return error == 0 && replaced ? 1 : 0;
}
