#include "bezel_fuzz_entry.h"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bezel/format_date.h"
#include "bezel/settings_file.h"
#include "platform/text/utf16le.h"

namespace bezel::fuzz {
namespace {

struct Target {
  std::u16string_view section;
  std::u16string_view key;
};

static constexpr std::array<Target, 4> kTargets{{
    {u"RESET", u"OLDTIME"}, {u"DAY", u"FORMAT"}, {u"reset", u"oldtime"}, {u"", u""}}};

void Check(bool condition) {
  if (!condition) std::abort();
}

std::u16string_view WithoutCr(std::u16string_view line) {
  if (line.ends_with(u'\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

int SettingsFile(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Target& target = kTargets[data[0] % kTargets.size()];
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);

  if (const auto value = detail::FindSetting(file, target.section, target.key)) Check(value->size() < 1023);

  constexpr std::u16string_view kValue = u"20260105120000";
  const auto rewritten = detail::RewriteSetting(file, target.section, target.key, kValue);
  if (!rewritten) return 0;
  Check(rewritten->size() % 2 == 0 && rewritten->starts_with("\xFF\xFE"));
  const std::u16string before = detail::FileText(file);
  const std::u16string after = kiv::utf16le::FromBytes(std::string_view(*rewritten).substr(2));
  Check(after.ends_with(u"\r\n"));
  const auto oldLines = detail::Lines(before);
  const auto newLines = detail::Lines(after);
  Check(oldLines.size() == newLines.size());
  const std::u16string header = u"[" + std::u16string(target.section) + u"]";
  const std::u16string written = std::u16string(target.key) + u"=" + std::u16string(kValue);
  bool inSection = false;
  for (std::size_t i = 0; i < oldLines.size(); ++i) {
    const std::u16string_view old = WithoutCr(oldLines[i]);
    const std::u16string_view now = WithoutCr(newLines[i]);
    if (old.starts_with(u'[')) inSection = old == header;
    const bool replaced = inSection && !old.starts_with(u'[') && old.starts_with(std::u16string(target.key) + u"=");
    Check(now == (replaced ? std::u16string_view(written) : old));
  }
  // Written again with the same value, the file stays as it is.
  const auto again = detail::RewriteSetting(*rewritten, target.section, target.key, kValue);
  Check(again && *again == *rewritten);
  return 0;
}

int FormatDate(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const int year = data[0] | data[1] << 8;
  const int month = static_cast<std::int8_t>(data[2]);
  const int day = static_cast<std::int8_t>(data[3]);
  const int dayOfWeek = static_cast<std::int8_t>(data[4]) * 256 + data[5];
  const std::u16string text =
      kiv::utf16le::FromBytes(std::string_view(reinterpret_cast<const char*>(data + 8), size - 8));
  const std::size_t nul = text.find(u'\0');
  const std::u16string_view weeks = nul == std::u16string::npos ? std::u16string_view() : std::u16string_view(text).substr(0, nul);
  const std::u16string_view format = nul == std::u16string::npos ? std::u16string_view(text) : std::u16string_view(text).substr(nul + 1);
  std::u16string out;
  Check(Bezel_FormatDate(year, month, day, dayOfWeek, weeks, format, out) == 1);
  if (format.find(u'%') == std::u16string_view::npos) Check(out == format);
  // Each character of the format gives at most a week name or four digits and a sign.
  Check(out.size() <= format.size() * (weeks.size() + 5));
  return 0;
}

}  // namespace bezel::fuzz
