#include "profile/profile_file.h"

#include <algorithm>

#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::profile {
namespace {

constexpr std::string_view kUtf16Mark = "\xFF\xFE";

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view Unquote(std::u16string_view v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// Splits at CR LF, lone CR and lone LF; calls f(content, lineBreak) for every line.
template <class Char, class F>
void SplitLines(std::basic_string_view<Char> s, F f) {
  std::size_t start = 0;
  while (start < s.size()) {
    std::size_t end = start;
    while (end < s.size() && s[end] != Char('\r') && s[end] != Char('\n')) ++end;
    std::size_t next = end;
    if (next < s.size()) {
      next += (s[next] == Char('\r') && next + 1 < s.size() && s[next + 1] == Char('\n')) ? 2 : 1;
    }
    f(s.substr(start, end - start), s.substr(end, next - end));
    start = next;
  }
}

}  // namespace

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

ProfileFile::Line ProfileFile::Classify(std::u16string text) {
  Line line;
  std::u16string_view t = TrimBlanks(text);
  if (t.empty()) {
    line.kind = Kind::Blank;
  } else if (t.front() == u';') {
    line.kind = Kind::Comment;
  } else if (t.front() == u'[') {
    line.kind = Kind::Section;
    std::size_t close = t.find(u']', 1);
    line.name = TrimBlanks(t.substr(1, close == std::u16string_view::npos ? close : close - 1));
  } else {
    line.kind = Kind::Entry;
    std::size_t eq = t.find(u'=');
    line.name = TrimBlanks(t.substr(0, eq));
    if (eq != std::u16string_view::npos) line.value = Unquote(TrimBlanks(t.substr(eq + 1)));
  }
  line.text = std::move(text);
  return line;
}

ProfileFile::Line ProfileFile::Made(std::u16string text) {
  Line line = Classify(std::move(text));
  line.edited = true;
  return line;
}

ProfileFile ProfileFile::Empty(win::UINT codePage) {
  ProfileFile file;
  file.codePage_ = codePage;
  return file;
}

ProfileFile ProfileFile::Parse(std::string_view bytes, win::UINT codePage) {
  ProfileFile file = Empty(codePage);
  if (bytes.substr(0, kUtf16Mark.size()) == kUtf16Mark) {
    file.encoding_ = Encoding::Utf16Le;
    file.prefix_ = kUtf16Mark;
    const std::string_view body = bytes.substr(kUtf16Mark.size());
    const std::u16string units = utf16le::FromBytes(body);
    // A line's bytes as read are its units' span of the file.
    const auto bytesOf = [&](std::u16string_view part) {
      return body.substr(2 * static_cast<std::size_t>(part.data() - units.data()), 2 * part.size());
    };
    file.lines_.reserve(static_cast<std::size_t>(std::count(units.begin(), units.end(), u'\n')) + 1);
    SplitLines<char16_t>(units, [&](std::u16string_view content, std::u16string_view eol) {
      Line line = Classify(std::u16string(content));
      line.raw = bytesOf(content);
      line.eol = bytesOf(eol);
      file.lines_.push_back(std::move(line));
    });
  } else {
    file.lines_.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    SplitLines<char>(bytes, [&](std::string_view content, std::string_view eol) {
      Line line = Classify(codepage::ToUtf16(content, codePage));
      line.raw = content;
      line.eol = eol;
      file.lines_.push_back(std::move(line));
    });
  }
  return file;
}

std::string ProfileFile::Serialize() const {
  std::string out = prefix_;
  for (const Line& line : lines_) {
    if (!line.edited)
      out += line.raw;
    else if (encoding_ == Encoding::Utf16Le)
      out += utf16le::ToBytes(line.text);
    else
      out += codepage::FromUtf16(line.text, codePage_);  // '?' for what the code page lacks
    out += line.eol;
  }
  return out;
}

template <class F>
void ProfileFile::ForEachLineIn(std::u16string_view section, F f) const {
  bool inside = false;  // the unnamed part before the first header belongs to no section
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Section)
      inside = text::EqualsNoCase(lines_[i].name, section);
    else if (inside && !f(i))
      return;
  }
}

std::vector<std::u16string> ProfileFile::SectionNames() const {
  std::vector<std::u16string> names;
  for (const Line& line : lines_) {
    if (line.kind != Kind::Section) continue;
    bool seen = std::any_of(names.begin(), names.end(),
                            [&](const std::u16string& n) { return text::EqualsNoCase(n, line.name); });
    if (!seen) names.push_back(line.name);
  }
  return names;
}

std::optional<std::size_t> ProfileFile::FirstHeader(std::u16string_view section) const {
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && text::EqualsNoCase(lines_[i].name, section)) return i;
  return std::nullopt;
}

bool ProfileFile::HasSection(std::u16string_view section) const { return FirstHeader(section).has_value(); }

std::vector<std::u16string> ProfileFile::KeyNames(std::u16string_view section) const {
  std::vector<std::u16string> keys;
  ForEachLineIn(section, [&](std::size_t i) {
    if (lines_[i].kind == Kind::Entry) keys.push_back(lines_[i].name);
    return true;
  });
  return keys;
}

std::vector<std::u16string> ProfileFile::SectionEntries(std::u16string_view section) const {
  std::vector<std::u16string> entries;
  ForEachLineIn(section, [&](std::size_t i) {
    if (lines_[i].kind == Kind::Entry) entries.emplace_back(TrimBlanks(lines_[i].text));
    return true;
  });
  return entries;
}

std::optional<std::u16string> ProfileFile::Value(std::u16string_view section, std::u16string_view key) const {
  std::optional<std::u16string> value;
  ForEachLineIn(section, [&](std::size_t i) {
    if (lines_[i].kind == Kind::Entry && text::EqualsNoCase(lines_[i].name, key)) value = lines_[i].value;
    return !value;
  });
  return value;
}

ProfileFile::ValueIndex ProfileFile::IndexValues() const {
  ValueIndex index;
  const std::u16string* section = nullptr;  // the unnamed part before the first header: none
  std::u16string upper;
  for (const Line& line : lines_) {
    if (line.kind == Kind::Section) {
      upper = text::ToUpper(line.name);
      section = &upper;
    } else if (line.kind == Kind::Entry && section != nullptr) {
      index[*section].try_emplace(text::ToUpper(line.name), line.value);  // the first one counts
    }
  }
  return index;
}

// New keys go after the section's last entry, ahead of the blank and comment lines that
// usually separate it from the next section.
std::size_t ProfileFile::EndOfSectionContent(std::size_t header) const {
  std::size_t end = header + 1;
  for (std::size_t i = header + 1; i < lines_.size() && lines_[i].kind != Kind::Section; ++i)
    if (lines_[i].kind == Kind::Entry) end = i + 1;
  return end;
}

void ProfileFile::Insert(std::size_t at, Line line) {
  const std::string lineBreak = encoding_ == Encoding::Utf16Le ? utf16le::ToBytes(u"\r\n") : "\r\n";
  if (at > 0 && lines_[at - 1].eol.empty()) lines_[at - 1].eol = lineBreak;  // a last line without one
  line.eol = lineBreak;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void ProfileFile::Append(Line line) { Insert(lines_.size(), std::move(line)); }

void ProfileFile::SetValue(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
  std::optional<std::size_t> found;
  ForEachLineIn(section, [&](std::size_t i) {
    if (lines_[i].kind == Kind::Entry && text::EqualsNoCase(lines_[i].name, key)) found = i;
    return !found;
  });
  if (found) {
    Line& line = lines_[*found];
    Line replacement = Made(line.name + u"=" + std::u16string(value));
    // A write that reads back the same leaves the line (and its spelling) alone.
    if (replacement.value == line.value && line.text.find(u'=') != std::u16string::npos) return;
    replacement.eol = line.eol;
    line = std::move(replacement);
    return;
  }
  Line entry = Made(std::u16string(key) + u"=" + std::u16string(value));
  if (std::optional<std::size_t> header = FirstHeader(section)) {
    Insert(EndOfSectionContent(*header), std::move(entry));
  } else {
    Append(Made(u"[" + std::u16string(section) + u"]"));
    Append(std::move(entry));
  }
}

void ProfileFile::EraseEntries(std::u16string_view section, const std::u16string_view* key) {
  std::vector<std::size_t> doomed;
  ForEachLineIn(section, [&](std::size_t i) {
    if (lines_[i].kind == Kind::Entry && (!key || text::EqualsNoCase(lines_[i].name, *key))) doomed.push_back(i);
    return true;
  });
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
}

void ProfileFile::DeleteKey(std::u16string_view section, std::u16string_view key) { EraseEntries(section, &key); }

void ProfileFile::DeleteSection(std::u16string_view section) {
  std::vector<Line> kept;
  bool inside = false;
  for (Line& line : lines_) {
    if (line.kind == Kind::Section) inside = text::EqualsNoCase(line.name, section);
    if (!inside) kept.push_back(std::move(line));
  }
  lines_ = std::move(kept);
}

void ProfileFile::ReplaceSection(std::u16string_view section, const std::vector<std::u16string>& entries) {
  std::optional<std::size_t> header = FirstHeader(section);
  if (!header) {
    Append(Made(u"[" + std::u16string(section) + u"]"));
    for (const std::u16string& e : entries) Append(Made(e));
    return;
  }
  EraseEntries(section, nullptr);
  std::size_t at = *header + 1;
  for (const std::u16string& e : entries) Insert(at++, Made(e));
}

}  // namespace kiv::profile
