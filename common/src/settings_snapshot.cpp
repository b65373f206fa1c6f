#include "common/settings_snapshot.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "line_pieces.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "settings_text.h"

namespace kiv::cmn {

// Every key line of the file, indexed once by its section and key (both folded as the reader
// compares them), so that a lookup costs two hash probes. A line of at most one piece reads the
// same in every mode and is indexed as it is; a longer line reads differently in piece mode and
// under each whole-line limit, so it is kept aside and read at the lookup as the scan would
// read it. The first matching line in file order wins, as in the scan.
class SettingsSnapshot::Index {
 public:
  explicit Index(detail::SettingsText text) : text_(std::move(text)) {
    if (text_.IsWide())
      Build(text_.Units());
    else
      Build(text_.Bytes());
  }

  std::optional<std::u16string> Find(std::u16string_view section, std::u16string_view key, std::size_t cut) const {
    return text_.IsWide() ? FindIn(text_.Units(), section, key, cut) : FindIn(text_.Bytes(), section, key, cut);
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;  // after the line feed
  };
  struct Value {
    std::size_t line = 0;
    std::u16string text;
  };
  // The lines from one header to the next.
  struct Region {
    std::size_t header = 0;  // its line number
    Span headerSpan;
    bool longHeader = false;  // what it selects depends on the mode
    std::optional<std::u16string> section;  // folded; none: selects nothing (or a long header)
    std::size_t end = 0;                    // where the next header starts
    std::vector<std::pair<std::size_t, Span>> longLines;
  };

  template <class Char>
  static std::basic_string_view<Char> Cut(std::basic_string_view<Char> text, Span span, std::size_t cut) {
    return detail::LineText(text.data() + span.begin, std::min(span.end - span.begin, cut));
  }

  // A key line's value as the scan reads it.
  template <class Char>
  static std::optional<std::u16string> KeyLineValue(std::basic_string_view<Char> text, Span span,
                                                    std::u16string_view key, std::size_t cut) {
    std::u16string converted;
    const std::u16string_view line = detail::Wide(Cut(text, span, cut), converted);
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) return std::nullopt;
    if (!kiv::text::EqualsNoCase(detail::Trim(line.substr(0, equals)), key)) return std::nullopt;
    return std::u16string(detail::Unquote(detail::Trim(line.substr(equals + 1))));
  }

  template <class Char>
  void Build(std::basic_string_view<Char> text) {
    std::u16string converted;
    std::size_t line = 0;
    for (std::size_t pos = 0; pos < text.size(); ++line) {
      const std::size_t lf = detail::FindUnit(text, Char('\n'), pos);
      const Span span{pos, lf == text.npos ? text.size() : lf + 1};
      const bool isLong = span.end - span.begin > detail::kPieceCapacity;
      pos = span.end;
      if (text[span.begin] == Char('[')) {
        Region region;
        region.header = line;
        region.headerSpan = span;
        region.longHeader = isLong;
        if (!isLong) {
          // "[name]" selects the section name without regard to case, nothing else selects.
          const std::u16string_view header = detail::Wide(Cut(text, span, span.end - span.begin), converted);
          if (header.size() >= 2 && header.back() == u']')
            region.section = kiv::text::ToUpper(header.substr(1, header.size() - 2));
        }
        if (isLong) longHeaderRegions_.push_back(regions_.size());
        regions_.push_back(std::move(region));
      }
      if (regions_.empty()) continue;  // before the first header: never found
      Region& region = regions_.back();
      region.end = span.end;
      if (line == region.header || region.longHeader || !region.section) continue;
      if (isLong) {
        if (region.longLines.empty()) regionsWithLongLines_[*region.section].push_back(regions_.size() - 1);
        region.longLines.push_back({line, span});
        continue;
      }
      const std::u16string_view wide = detail::Wide(Cut(text, span, span.end - span.begin), converted);
      const std::size_t equals = wide.find(u'=');
      if (equals == std::u16string_view::npos) continue;
      values_[*region.section].try_emplace(kiv::text::ToUpper(detail::Trim(wide.substr(0, equals))),
                                           Value{line, std::u16string(detail::Unquote(detail::Trim(wide.substr(equals + 1))))});
    }
  }

  template <class Char>
  std::optional<std::u16string> FindIn(std::basic_string_view<Char> text, std::u16string_view section,
                                       std::u16string_view key, std::size_t cut) const {
    const std::u16string foldedSection = kiv::text::ToUpper(section);
    std::size_t best = kNone;
    std::optional<std::u16string> value;
    if (auto s = values_.find(foldedSection); s != values_.end()) {
      if (auto k = s->second.find(kiv::text::ToUpper(key)); k != s->second.end()) {
        best = k->second.line;
        value = k->second.text;
      }
    }
    // Long lines of the section's regions, read with this call's cut.
    if (auto r = regionsWithLongLines_.find(foldedSection); r != regionsWithLongLines_.end()) {
      for (std::size_t index : r->second) {
        if (regions_[index].header > best) break;
        for (const auto& [line, span] : regions_[index].longLines) {
          if (line > best) break;
          if (auto found = KeyLineValue(text, span, key, cut)) {
            best = line;
            value = std::move(found);
            break;
          }
        }
      }
    }
    // Regions under a long header: the header and every line read as the scan reads them.
    const std::u16string header = u"[" + std::u16string(section) + u"]";
    for (std::size_t index : longHeaderRegions_) {
      const Region& region = regions_[index];
      if (region.header > best) break;
      std::u16string converted;
      if (!kiv::text::EqualsNoCase(detail::Wide(Cut(text, region.headerSpan, cut), converted), header)) continue;
      std::size_t line = region.header + 1;
      for (std::size_t pos = region.headerSpan.end; pos < region.end && line < best; ++line) {
        const std::size_t lf = detail::FindUnit(text, Char('\n'), pos);
        const Span span{pos, lf == text.npos ? text.size() : lf + 1};
        pos = span.end;
        if (auto found = KeyLineValue(text, span, key, cut)) {
          best = line;
          value = std::move(found);
          break;
        }
      }
    }
    return value;
  }

  detail::SettingsText text_;
  std::vector<Region> regions_;
  std::unordered_map<std::u16string, std::unordered_map<std::u16string, Value>> values_;  // section, key
  std::unordered_map<std::u16string, std::vector<std::size_t>> regionsWithLongLines_;    // by section
  std::vector<std::size_t> longHeaderRegions_;
};

SettingsSnapshot SettingsSnapshot::Read(const char16_t* file) {
  std::optional<detail::SettingsText> text = detail::ReadSettingsText(file);
  return SettingsSnapshot(text ? std::make_shared<const Index>(std::move(*text)) : nullptr);
}

SettingsSnapshot SettingsSnapshot::Parse(std::string_view bytes) {
  detail::SettingsText text;
  std::copy(bytes.begin(), bytes.end(), text.Tail(bytes.size()));
  text.Grew(bytes.size());
  return SettingsSnapshot(std::make_shared<const Index>(std::move(text)));
}

std::optional<std::u16string> SettingsSnapshot::FindPiece(std::u16string_view section, std::u16string_view key) const {
  return Find(section, key, detail::kPieceCapacity);
}

std::optional<std::u16string> SettingsSnapshot::Find(std::u16string_view section, std::u16string_view key,
                                                     std::size_t cut) const {
  return index_ ? index_->Find(section, key, cut) : std::nullopt;
}

std::optional<std::u16string> SettingsSnapshot::FindWhole(std::u16string_view section, std::u16string_view key,
                                                          std::int32_t size) const {
  // Room for the value and a key part of up to one line piece in front of it, as the reader.
  return Find(section, key, static_cast<std::size_t>(std::max<std::int32_t>(size, 1)) + detail::kPieceCapacity);
}

int SettingsSnapshot::GetString(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                                const char16_t* defaultText) const {
  detail::CopyBounded(out, size, defaultText != nullptr ? defaultText : u"");
  if (section == nullptr || key == nullptr) return 0;
  const std::optional<std::u16string> value = FindPiece(section, key);
  if (!value) return 0;
  detail::CopyBounded(out, size, *value);
  return 1;
}

int SettingsSnapshot::GetStringWhole(const char16_t* section, const char16_t* key, char16_t* out, std::int32_t size,
                                     const char16_t* defaultText) const {
  detail::CopyBounded(out, size, defaultText != nullptr ? defaultText : u"");
  if (section == nullptr || key == nullptr) return 0;
  const std::optional<std::u16string> value = FindWhole(section, key, size);
  if (!value) return 0;
  detail::CopyBounded(out, size, *value);
  return 1;
}

std::int32_t SettingsSnapshot::GetLong(const char16_t* section, const char16_t* key, std::int32_t defaultValue) const {
  std::array<char16_t, 256> value{};
  const std::u16string defaultText = kiv::text::Format(u"%d", defaultValue);
  GetString(section, key, value.data(), static_cast<std::int32_t>(value.size()), defaultText.c_str());
  return kiv::text::ParseLong(value.data());
}

}  // namespace kiv::cmn
