#include "pc_files.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <utility>

#include "platform/base/handles.h"
#include "platform/base/lasterror.h"
#include "platform/clock/filetime.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/files/wildcard.h"
#include "platform/machine/hostpath.h"
#include "platform/text/text.h"

namespace kiv::zly::pc {

std::u16string Wide(std::string_view ansi) { return kiv::codepage::AnsiToUtf16(ansi); }
std::string Narrow(std::u16string_view wide) { return kiv::codepage::Utf16ToAnsi(wide); }

File::File(File&& other) noexcept : h_(std::exchange(other.h_, win::INVALID_HANDLE_VALUE)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    h_ = std::exchange(other.h_, win::INVALID_HANDLE_VALUE);
  }
  return *this;
}

void File::Close() {
  if (IsOpen()) win::CloseHandle(std::exchange(h_, win::INVALID_HANDLE_VALUE));
}

long File::Read(void* dst, std::uint32_t n) {
  win::DWORD got = 0;
  if (!win::ReadFile(h_, dst, n, &got, nullptr)) return -1;
  return static_cast<long>(got);
}

bool File::WriteAll(const void* src, std::uint32_t n) {
  win::DWORD written = 0;
  return win::WriteFile(h_, src, n, &written, nullptr) && written == n;
}

std::optional<std::uint64_t> File::Size() const {
  win::DWORD high = 0;
  const win::DWORD low = win::GetFileSize(h_, &high);
  if (low == win::INVALID_FILE_SIZE && win::GetLastError() != win::ERROR_SUCCESS) return std::nullopt;
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

bool File::Rewind() {
  win::SetLastError(win::ERROR_SUCCESS);
  return win::SetFilePointer(h_, 0, nullptr, win::FILE_BEGIN) != win::INVALID_SET_FILE_POINTER ||
         win::GetLastError() == win::ERROR_SUCCESS;
}

File Open(std::string_view path, OpenFor mode, win::DWORD* error) {
  const std::u16string name = Wide(path);
  win::HANDLE h = win::INVALID_HANDLE_VALUE;
  switch (mode) {
    case OpenFor::Read:
      h = win::CreateFile(name.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                          win::FILE_ATTRIBUTE_NORMAL, 0);
      break;
    case OpenFor::Write:
      h = win::CreateFile(name.c_str(), win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS,
                          win::FILE_ATTRIBUTE_NORMAL, 0);
      break;
    case OpenFor::Append:
      h = win::CreateFile(name.c_str(), win::GENERIC_WRITE, 0, nullptr, win::OPEN_ALWAYS, win::FILE_ATTRIBUTE_NORMAL,
                          0);
      if (h != win::INVALID_HANDLE_VALUE) win::SetFilePointer(h, 0, nullptr, win::FILE_END);
      break;
  }
  if (error != nullptr) *error = h == win::INVALID_HANDLE_VALUE ? win::GetLastError() : win::ERROR_SUCCESS;
  return File(h);
}

namespace {

// Offsets of the separators of a path; a byte that is the second of a double-byte character is
// part of that character, never a separator.
std::vector<std::size_t> SeparatorOffsets(std::string_view path) {
  const win::UINT cp = kiv::codepage::Ansi();
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(path[i]);
    if (kiv::codepage::IsLeadByte(b, cp) && i + 1 < path.size()) {
      ++i;
    } else if (b == '\\' || b == '/') {
      at.push_back(i);
    }
  }
  return at;
}

std::size_t AfterLastSeparator(std::string_view path) {
  const auto at = SeparatorOffsets(path);
  return at.empty() ? 0 : at.back() + 1;
}

// The C library's time-zone state is shared by every session thread: one conversion at a time.
std::mutex& TimeZoneMutex() {
  static std::mutex mutex;
  return mutex;
}

// Local calendar fields of a file time, and back; the host's time zone, as GetLocalTime.
std::tm LocalFields(const win::FILETIME& ft) {
  const timespec ts = kiv::filetime::ToTimespec(ft);
  std::tm tm{};
  const time_t t = ts.tv_sec;
  std::lock_guard lock(TimeZoneMutex());
  localtime_r(&t, &tm);
  return tm;
}

std::optional<win::FILETIME> FromLocalFields(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  time_t t = 0;
  {
    std::lock_guard lock(TimeZoneMutex());
    t = mktime(&tm);
  }
  if (t == static_cast<time_t>(-1)) return std::nullopt;
  return kiv::filetime::FromTimespec(timespec{t, 0});
}

}  // namespace

std::string DirectoryPart(std::string_view path) { return std::string(path.substr(0, AfterLastSeparator(path))); }

std::string LastPart(std::string_view path) { return std::string(path.substr(AfterLastSeparator(path))); }

std::vector<std::string> PathParts(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  for (const std::size_t at : SeparatorOffsets(path)) {
    parts.emplace_back(path.substr(begin, at - begin));
    begin = at + 1;
  }
  parts.emplace_back(path.substr(begin));
  return parts;
}

bool IsPlainTerminalName(std::string_view name) {
  // A drive, and the characters a Windows file name cannot hold (wildcards would be taken for
  // a pattern).
  if (name.empty() || name.find_first_of(":*?") != std::string_view::npos) return false;
  const auto parts = PathParts(name);
  // Two leading separators name a share.
  if (parts.size() > 2 && parts[0].empty() && parts[1].empty()) return false;
  for (const std::string& part : parts) {
    if (part == "..") return false;
  }
  return !parts.back().empty() && parts.back() != ".";
}

bool HasWildcard(std::string_view path) { return path.find_first_of("*?") != std::string_view::npos; }

win::DWORD Attributes(std::string_view path) { return win::GetFileAttributes(Wide(path).c_str()); }

bool Exists(std::string_view path) { return Attributes(path) != win::INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(std::string_view path) {
  const win::DWORD a = Attributes(path);
  return a != win::INVALID_FILE_ATTRIBUTES && (a & win::FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<Entry> List(std::string_view pattern) {
  std::vector<Entry> entries;
  win::WIN32_FIND_DATA data;
  const win::HANDLE find = win::FindFirstFile(Wide(pattern).c_str(), &data);
  if (find == win::INVALID_HANDLE_VALUE) return entries;
  do {
    entries.push_back(Entry{Narrow(data.cFileName), data.dwFileAttributes,
                            (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
  } while (win::FindNextFile(find, &data));
  win::FindClose(find);
  return entries;
}

FileHeader GetFileStamp(std::string_view path) {
  FileHeader stamp;
  File file = Open(path, OpenFor::Read);
  if (!file.IsOpen()) return stamp;
  win::FILETIME written{};
  if (win::GetFileTime(file.get(), nullptr, nullptr, &written)) {
    const std::tm tm = LocalFields(written);
    stamp.date = PackDate(static_cast<std::uint8_t>(tm.tm_mday), static_cast<std::uint8_t>(tm.tm_mon + 1),
                          static_cast<std::uint16_t>(tm.tm_year + 1900));
    // DOS time keeps seconds in steps of two.
    stamp.time = {static_cast<std::uint8_t>(tm.tm_sec / 2 * 2), static_cast<std::uint8_t>(tm.tm_min),
                  static_cast<std::uint8_t>(tm.tm_hour)};
  }
  const std::uint64_t size = file.Size().value_or(0);
  // Sizes the protocol cannot carry are announced as such, never wrapped.
  stamp.size = size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
  const win::DWORD attributes = Attributes(path);
  stamp.attributes = attributes == win::INVALID_FILE_ATTRIBUTES ? 0 : static_cast<std::uint8_t>(attributes & 0xFF);
  return stamp;
}

int SetFileStamp(std::string_view path, const FileHeader& header) {
  const std::u16string name = Wide(path);
  if (win::GetFileAttributes(name.c_str()) == win::INVALID_FILE_ATTRIBUTES) {
    const win::DWORD e = win::GetLastError();
    if (e == win::ERROR_ACCESS_DENIED) return 70;
    if (e == win::ERROR_FILE_NOT_FOUND || e == win::ERROR_PATH_NOT_FOUND) return 48;
  }
  const bool dateGiven = header.date != kNoDateField;
  const bool timeGiven = header.time != kNoTimeField;
  if (dateGiven && timeGiven) {
    const auto ft = FromLocalFields(DateYear(header.date), DateMonth(header.date), DateDay(header.date),
                                    header.time[kTimeHour], header.time[kTimeMinute], header.time[kTimeSecond] / 2 * 2);
    if (!ft) return 54;
    File file(win::CreateFile(name.c_str(), win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING,
                              win::FILE_ATTRIBUTE_NORMAL, 0));
    if (!file.IsOpen()) return 54;
    if (!win::SetFileTime(file.get(), &*ft, &*ft, &*ft)) return 54;
  }
  win::DWORD attributes = header.attributes & static_cast<std::uint8_t>(~kAttrDirectory);
  if (attributes == 0) attributes = win::FILE_ATTRIBUTE_NORMAL;
  if (!win::SetFileAttributes(name.c_str(), attributes)) {
    const win::DWORD e = win::GetLastError();
    if (e == win::ERROR_ACCESS_DENIED) return 70;
    if (e == win::ERROR_FILE_NOT_FOUND || e == win::ERROR_PATH_NOT_FOUND) return 48;
  }
  return 0;
}

int MakeDirTree(std::string_view path) {
  // Each folder of the path in turn, from the first part that is not empty (a rooted or
  // network path stays one).
  const auto offsets = SeparatorOffsets(path);
  std::size_t begin = 0;
  for (const std::size_t at : offsets) {
    if (at > begin) win::CreateDirectory(Wide(path.substr(0, at)).c_str(), nullptr);
    begin = at + 1;
  }
  if (begin < path.size()) win::CreateDirectory(Wide(path).c_str(), nullptr);
  return 0;
}

namespace {

std::u16string FullPath(std::u16string_view path) {
  auto full = kiv::machine::FullWindowsPath(path);
  if (!full) return {};
  std::u16string text = std::move(*full);
  if (text.size() > 1 && text.back() == u'\\' && !kiv::path::IsRoot(text)) text.pop_back();
  return text;
}

bool IsRelativeText(std::u16string_view w) {
  const bool drive = w.size() >= 2 && w[1] == u':';
  return !drive && !(!w.empty() && (w.front() == u'\\' || w.front() == u'/'));
}

std::optional<std::filesystem::path> CanonicalHost(std::u16string_view full) {
  const auto host = kiv::machine::Resolve(full);
  if (!host) return std::nullopt;
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(host->path, ec);
  if (ec) return std::nullopt;
  return canonical;
}

}  // namespace

Confinement::Confinement(std::string_view root, std::string_view base)
    : root_(FullPath(Wide(root))), base_(FullPath(Wide(base))) {}

bool Confinement::IsRoot(std::string_view fullPath) const {
  return kiv::text::EqualsNoCase(FullPath(Wide(fullPath)), root_);
}

bool Confinement::Covers(std::string_view fullPath) const {
  if (root_.empty()) return false;
  const std::u16string full = FullPath(Wide(fullPath));
  if (full.empty()) return false;
  const auto below = [](std::u16string_view path, std::u16string_view root) {
    return kiv::text::EqualsNoCase(path, root) ||
           (path.size() > root.size() && kiv::text::EqualsNoCase(path.substr(0, root.size()), root) &&
            (path[root.size()] == u'\\' || root.back() == u'\\'));
  };
  if (below(full, root_)) return true;
  const auto hostRoot = CanonicalHost(root_);
  const auto host = CanonicalHost(full);
  if (!hostRoot || !host) return false;
  const std::filesystem::path rel = host->lexically_relative(*hostRoot);
  return !rel.empty() && *rel.begin() != "..";
}

namespace {

std::vector<std::string_view> FolderList(std::string_view list) {
  std::vector<std::string_view> folders;
  while (!list.empty()) {
    const std::size_t semicolon = list.find(';');
    std::string_view folder = list.substr(0, semicolon);
    while (!folder.empty() && folder.front() == ' ') folder.remove_prefix(1);
    while (!folder.empty() && folder.back() == ' ') folder.remove_suffix(1);
    if (!folder.empty()) folders.push_back(folder);
    if (semicolon == std::string_view::npos) break;
    list.remove_prefix(semicolon + 1);
  }
  return folders;
}

}  // namespace

TerminalRoots::TerminalRoots(std::string_view writable, std::string_view readable, std::string_view keepOut,
                             std::string_view base) {
  for (std::string_view root : FolderList(writable)) writable_.emplace_back(root, base);
  for (std::string_view root : FolderList(readable)) readable_.emplace_back(root, base);
  for (std::string_view folder : FolderList(keepOut)) keepOut_.emplace_back(folder, folder);
}

std::optional<std::string> TerminalRoots::Below(const std::vector<Confinement>& roots, std::string_view path) const {
  for (const Confinement& root : roots) {
    auto full = root.Check(path);
    if (!full) continue;
    // A pattern is kept out by its folder: the entries it matches lie there.
    const std::string folder = HasWildcard(LastPart(*full)) ? DirectoryPart(*full) : *full;
    for (const Confinement& kept : keepOut_) {
      if (kept.Covers(folder)) return std::nullopt;
    }
    return full;
  }
  return std::nullopt;
}

std::optional<std::string> TerminalRoots::Check(std::string_view path, Reach reach) const {
  if (auto full = Below(writable_, path)) return full;
  if (reach == Reach::Read) return Below(readable_, path);
  return std::nullopt;
}

bool TerminalRoots::IsRoot(std::string_view fullPath) const {
  const auto is = [&](const Confinement& r) { return r.IsRoot(fullPath); };
  return std::any_of(writable_.begin(), writable_.end(), is) || std::any_of(readable_.begin(), readable_.end(), is);
}

std::optional<std::string> Confinement::Check(std::string_view path) const {
  if (root_.empty() || path.empty()) return std::nullopt;
  std::u16string wide = Wide(path);
  // A pattern is checked by its folder; its last part names entries inside it.
  std::u16string pattern;
  const std::size_t slash = wide.find_last_of(u"\\/");
  if (kiv::wildcard::HasWildcards(wide.substr(slash == std::u16string::npos ? 0 : slash + 1))) {
    pattern = wide.substr(slash == std::u16string::npos ? 0 : slash + 1);
    wide = slash == std::u16string::npos ? std::u16string() : wide.substr(0, slash + 1);
    if (pattern.find(u':') != std::u16string::npos) return std::nullopt;
  }
  if (IsRelativeText(wide)) wide = kiv::path::Combine(base_, wide);
  const std::u16string full = FullPath(wide);
  if (full.empty()) return std::nullopt;
  const bool inside = kiv::text::EqualsNoCase(full, root_) ||
                      (full.size() > root_.size() && kiv::text::EqualsNoCase(full.substr(0, root_.size()), root_) &&
                       (full[root_.size()] == u'\\' || root_.back() == u'\\'));
  if (!inside) return std::nullopt;
  // Symbolic links inside the root must not lead out of it.
  const auto hostRoot = CanonicalHost(root_);
  const auto host = CanonicalHost(full);
  if (!hostRoot || !host) return std::nullopt;
  const std::filesystem::path rel = host->lexically_relative(*hostRoot);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  std::u16string result = full;
  if (!pattern.empty()) {
    if (result.back() != u'\\') result += u'\\';
    result += pattern;
  }
  return Narrow(result);
}

}  // namespace kiv::zly::pc
