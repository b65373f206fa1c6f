#include "kivapp/kiv_ini.h"

#include <array>
#include <string_view>

#include "common/line_reader.h"
#include "kivapp/runtime_log.h"
#include "platform/codepage/format.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/machine.h"
#include "platform/windows/msgbox.h"
#include "platform/text/text.h"
#include "text_items.h"

namespace kiv::app {
namespace {

// A line is read in chunks of at most this many characters.
constexpr int kLineCapacity = 1024;
// 8-bit lines: room for kLineCapacity - 1 double-byte characters.
constexpr int kAnsiLineCapacity = 2 * kLineCapacity;

bool Equal(std::u16string_view a, const char16_t* b) { return b != nullptr && a == std::u16string_view(b); }

// After a chunk that filled its buffer, the rest of the line is dropped: the tail of an
// over-long line must never be taken for a line of its own (it could read as a key or header).
// Whether the rest held more than the line's end: only then was the line longer than a chunk.
bool SkipRestOfLine(std::FILE* file, bool wide) {
  bool more = false;
  for (;;) {
    const int low = std::getc(file);
    if (low == EOF) return more;
    int unit = low;
    if (wide) {
      const int high = std::getc(file);
      if (high == EOF) return more;
      unit = low | (high << 8);
    }
    if (unit == '\n') return more;
    if (unit != '\r') more = true;
  }
}

// Whether the last unit of the chunk that ended at `end` was a line feed.
bool ChunkEndedLine(std::FILE* file, long end, bool wide) {
  const long unit = wide ? 2 : 1;
  std::array<unsigned char, 2> bytes{};
  std::fseek(file, end - unit, SEEK_SET);
  const bool read = std::fread(bytes.data(), 1, static_cast<std::size_t>(unit), file) == static_cast<std::size_t>(unit);
  return !read || (bytes[0] == '\n' && (!wide || bytes[1] == 0));
}

}  // namespace

CKivIni::~CKivIni() { Close(); }

int CKivIni::Open(const char16_t* path) {
  // A reader holds one stream: an earlier one is closed rather than lost.
  Close();
  const auto host = path != nullptr ? kiv::machine::ToHostPath(path) : std::nullopt;
  std::FILE* file = host ? std::fopen(host->c_str(), "rb") : nullptr;
  if (file == nullptr) {
    win::MessageBox(0, path != nullptr ? path : u"", u"IniFile Open Error", win::MB_OK);
    return 0;
  }
  std::array<unsigned char, 2> mark{};
  wide_ = std::fread(mark.data(), 1, 2, file) == 2 && mark[0] == 0xFF && mark[1] == 0xFE;
  dataStart_ = wide_ ? 2 : 0;
  std::fseek(file, dataStart_, SEEK_SET);
  file_ = file;
  path_ = path;
  dropped_.clear();
  currentName_.clear();
  previousName_.clear();
  currentPosition_ = previousPosition_ = 0;
  return 1;
}

int CKivIni::Close() {
  currentName_.clear();
  previousName_.clear();
  currentPosition_ = previousPosition_ = 0;
  if (file_ == nullptr) return 0;
  std::fclose(file_);
  file_ = nullptr;
  return 1;
}

long CKivIni::Tell() const { return file_ != nullptr ? std::ftell(file_) : 0; }

// Positions inside the byte-order mark mean the start of the text: the mark is never read as
// part of the first line, or a header on the first line could not be found again.
void CKivIni::Seek(long position) { std::fseek(file_, position < dataStart_ ? dataStart_ : position, SEEK_SET); }

int CKivIni::SetPosition(int position) {
  if (file_ == nullptr) return 0;
  Seek(position);
  return static_cast<int>(Tell());
}

bool CKivIni::ReadLine(std::u16string& line, bool* cut) {
  const long start = Tell();
  bool longer = false;
  if (wide_) {
    std::array<char16_t, kLineCapacity> buffer{};
    if (kiv::cmn::_fgettsex(buffer.data(), kLineCapacity, file_) == nullptr) return false;
    line.assign(buffer.data());
    const long end = Tell();
    longer = end - start == 2L * (kLineCapacity - 1) && !ChunkEndedLine(file_, end, true) && SkipRestOfLine(file_, true);
  } else {
    std::array<char, kAnsiLineCapacity> buffer{};
    if (kiv::cmn::fgetsex(buffer.data(), kAnsiLineCapacity, file_) == nullptr) return false;
    line = kiv::codepage::AnsiToUtf16(buffer.data());
    const long end = Tell();
    const bool chunkFull = end - start == kAnsiLineCapacity - 1 && !ChunkEndedLine(file_, end, false);
    longer = (chunkFull && SkipRestOfLine(file_, false)) || line.size() > kLineCapacity - 1;
    if (line.size() > kLineCapacity - 1) line.resize(kLineCapacity - 1);
  }
  if (cut != nullptr) *cut = longer;
  return true;
}

int CKivIni::NextSection(std::u16string& name) {
  name.clear();
  if (file_ == nullptr) return 0;
  std::u16string line;
  while (ReadLine(line)) {
    if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
      for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] != u']') name += line[i];
      }
      break;
    }
  }
  return static_cast<int>(Tell());
}

int CKivIni::NextKey(std::u16string& key, std::u16string& value) {
  key.clear();
  value.clear();
  valueTooLong_ = false;
  if (file_ == nullptr) return 0;
  std::u16string line;
  for (;;) {
    const long before = Tell();
    bool cut = false;
    if (!ReadLine(line, &cut)) break;
    if (!line.empty() && line.front() == u'[') {
      Seek(before);
      break;
    }
    if (line.empty() || line.front() == u';') continue;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string::npos) continue;
    key = TrimSpace(std::u16string_view(line).substr(0, equals));
    // A value read in part would pass for a whole one (a list would end in a cut item).
    if (cut) {
      valueTooLong_ = true;
      break;
    }
    std::u16string_view rest = TrimSpace(std::u16string_view(line).substr(equals + 1));
    if (rest.size() >= 2 && rest.front() == u'"' && rest.back() == u'"') rest = rest.substr(1, rest.size() - 2);
    value = rest;
    break;
  }
  return static_cast<int>(Tell());
}

int CKivIni::FindSection(int start, const char16_t* name) {
  if (file_ == nullptr) return 0;
  if (start >= 0) Seek(start);
  std::u16string found;
  for (;;) {
    const int position = NextSection(found);
    if (found.empty()) return -1;
    if (Equal(found, name)) return position;
  }
}

int CKivIni::FindKey(int start, const char16_t* key, std::u16string& value) {
  if (file_ == nullptr) return 0;
  if (start >= 0) Seek(start);
  std::u16string found;
  for (;;) {
    const int position = NextKey(found, value);
    if (found.empty()) {
      value.clear();
      return -1;
    }
    if (Equal(found, key)) return position;
  }
}

void CKivIni::MakeCurrent(const char16_t* name, int position) {
  previousName_ = currentName_;
  previousPosition_ = currentPosition_;
  currentName_ = name;
  currentPosition_ = position;
}

void CKivIni::SwapWithPrevious() {
  std::swap(currentName_, previousName_);
  std::swap(currentPosition_, previousPosition_);
}

int CKivIni::MoveSection(const char16_t* name) {
  if (file_ == nullptr || name == nullptr) return 0;
  if (Equal(currentName_, name)) return currentPosition_;
  if (Equal(previousName_, name)) {
    Seek(previousPosition_);
    SwapWithPrevious();
    return currentPosition_;
  }
  int position = FindSection(-1, name);
  if (position < 0) position = FindSection(0, name);
  if (position < 0) return -1;
  MakeCurrent(name, position);
  return position;
}

int CKivIni::SetSection(const char16_t* name) {
  if (file_ == nullptr || name == nullptr) return 0;
  if (Equal(currentName_, name)) return 1;
  if (Equal(previousName_, name)) {
    Seek(previousPosition_);
    SwapWithPrevious();
    return 1;
  }
  int position = FindSection(-1, name);
  if (position < 0) position = FindSection(0, name);
  if (position < 0) return -1;
  MakeCurrent(name, position);
  return position;
}

void CKivIni::LogValueTooLong(std::u16string_view key, std::u16string_view section) {
  DroppedKey dropped{std::u16string(section.empty() ? std::u16string_view(currentName_) : section), std::u16string(key)};
  KivLog(kiv::text::Format(u"%s: [%s] %s: the line is longer than %d characters; the key is not used",
                           path_.c_str(), dropped.section.c_str(), dropped.key.c_str(), kLineCapacity - 1));
  dropped_.push_back(std::move(dropped));
}

namespace {

std::u16string NameOf(std::u16string_view section, std::u16string_view key) {
  return u"[" + std::u16string(section) + u"] " + std::u16string(key);
}

}  // namespace

std::u16string CKivIni::FirstDropped(std::size_t mark, std::u16string_view section) const {
  for (std::size_t i = mark; i < dropped_.size(); ++i) {
    const DroppedKey& dropped = dropped_[i];
    if (!dropped.taken && (section.empty() || dropped.section == section)) return NameOf(dropped.section, dropped.key);
  }
  return {};
}

std::u16string CKivIni::TakeDropped(std::size_t mark, std::u16string_view section) {
  const std::u16string first = FirstDropped(mark, section);
  for (std::size_t i = mark; i < dropped_.size(); ++i) {
    if (section.empty() || dropped_[i].section == section) dropped_[i].taken = true;
  }
  return first;
}

std::u16string CKivIni::FirstUntakenDropped() const {
  for (const DroppedKey& dropped : dropped_) {
    if (!dropped.taken) return NameOf(dropped.section, dropped.key);
  }
  return {};
}

int CKivIni::GetValue(const char16_t* key, const char16_t* defaultText, std::u16string& value) {
  value.clear();
  int position = FindKey(-1, key, value);
  if (position < 0) position = FindKey(currentPosition_, key, value);
  if (position >= 0 && valueTooLong_) {
    LogValueTooLong(key);
    position = kValueTooLong;
  }
  if (position < 0) value = defaultText != nullptr ? defaultText : u"";
  return position;
}

int CKivIni::GetValue(const char16_t* key, std::uint32_t defaultValue, std::uint32_t& value) {
  std::u16string text;
  const int position = GetValue(key, nullptr, text);
  value = position < 0 ? defaultValue : kiv::text::ParseULong(text);
  return position;
}

int CKivIni::GetValue(const char16_t* key, std::int32_t defaultValue, std::int32_t& value) {
  std::u16string text;
  const int position = GetValue(key, nullptr, text);
  value = position < 0 ? defaultValue : kiv::text::ParseLong(text);
  return position;
}

int CKivIni::GetValue(const char16_t* key, std::uint16_t defaultValue, std::uint16_t& value) {
  std::int32_t number = 0;
  const int position = GetValue(key, static_cast<std::int32_t>(defaultValue), number);
  value = static_cast<std::uint16_t>(number);
  return position;
}

int CKivIni::GetValue(const char16_t* key, std::uint8_t defaultValue, std::uint8_t& value) {
  std::int32_t number = 0;
  const int position = GetValue(key, static_cast<std::int32_t>(defaultValue), number);
  value = static_cast<std::uint8_t>(number);
  return position;
}

int CKivIni::GetValue(const char16_t* key, const char16_t* defaultText, std::vector<std::uint16_t>& list) {
  std::u16string text;
  const int position = GetValue(key, defaultText, text);
  for (const std::u16string& item : LeadingItems(text)) list.push_back(static_cast<std::uint16_t>(kiv::text::ParseLong(item)));
  return position;
}

int CKivIni::GetValue(const char16_t* key, const char16_t* defaultText, std::list<std::u16string>& list) {
  std::u16string text;
  const int position = GetValue(key, defaultText, text);
  for (std::u16string& item : LeadingItems(text)) list.push_back(std::move(item));
  return position;
}

}  // namespace kiv::app
