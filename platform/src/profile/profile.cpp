#include "platform/profile/profile.h"

#include <cerrno>
#include <functional>
#include <optional>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/machine/hostpath.h"
#include "platform/base/lasterror.h"
#include "platform/files/locked_update.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "profile/profile_file.h"

namespace win {
namespace {

using kiv::profile::ProfileFile;
using kiv::profile::TrimBlanks;

// A bare file name lies in the Windows folder, as the profile functions look for it there.
std::optional<std::filesystem::path> HostFile(LPCWSTR fileName, DWORD* error = nullptr) {
  std::u16string name = fileName ? fileName : u"win.ini";
  if (name.find_first_of(u"\\/:") == std::u16string::npos) {
    const bool pc = kiv::machine::Current().kind == kiv::machine::Kind::PC;
    name = (pc ? u"C:\\Windows\\" : u"\\Windows\\") + name;
  }
  std::optional<kiv::machine::HostPath> host = kiv::machine::Resolve(name, error);
  if (!host) return std::nullopt;
  return host->path;
}

// The file as it is now; a file that cannot be read reads as an empty one, as on Windows.
ProfileFile Load(LPCWSTR fileName) {
  const UINT cp = kiv::codepage::Ansi();
  std::string bytes;
  std::optional<std::filesystem::path> path = HostFile(fileName);
  if (!path || kiv::lockedupdate::ReadWhole(*path, bytes) != 0) return ProfileFile::Empty(cp);
  return ProfileFile::Parse(bytes, cp);
}

DWORD CopyString(std::u16string_view s, LPWSTR out, DWORD size) {
  const std::size_t n = std::min<std::size_t>(s.size(), size - 1);
  s.copy(out, n);
  out[n] = u'\0';
  if (n < s.size()) SetLastError(ERROR_MORE_DATA);
  return static_cast<DWORD>(n);
}

// "a\0b\0\0"; cut to fit with two closing NULs and nSize - 2 when it does not.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR out, DWORD size) {
  std::u16string joined;
  for (const std::u16string& item : items) {
    joined += item;
    joined += u'\0';
  }
  if (joined.size() + 1 <= size) {
    joined.copy(out, joined.size());
    out[joined.size()] = u'\0';
    if (joined.empty() && size > 1) out[1] = u'\0';
    return static_cast<DWORD>(joined.size());
  }
  SetLastError(ERROR_MORE_DATA);
  if (size < 2) {
    out[0] = u'\0';
    return 0;
  }
  joined.copy(out, size - 2);
  out[size - 2] = out[size - 1] = u'\0';
  return size - 2;
}

DWORD CopyDefault(LPCWSTR lpDefault, LPWSTR out, DWORD size) {
  std::u16string_view def = lpDefault ? lpDefault : u"";
  while (!def.empty() && (def.back() == u' ' || def.back() == u'\t')) def.remove_suffix(1);
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyString(def, out, size);
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

bool SafeSection(std::u16string_view s) { return !HasLineBreak(s) && s.find(u']') == std::u16string_view::npos; }

// A key must stay a key when read back: no '=', and not a section header or a comment.
bool SafeKey(std::u16string_view k) {
  return !HasLineBreak(k) && k.find(u'=') == std::u16string_view::npos &&
         (k.empty() || (k.front() != u'[' && k.front() != u';'));
}

BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Read-modify-write of the file under the folder lock; `creates` says whether the change may
// bring a missing file into being (deletions never do).
BOOL Change(LPCWSTR fileName, bool creates, const std::function<void(ProfileFile&)>& change) {
  DWORD error = ERROR_PATH_NOT_FOUND;
  std::optional<std::filesystem::path> path = HostFile(fileName, &error);
  if (!path) {
    SetLastError(error);
    return FALSE;
  }
  const UINT cp = kiv::codepage::Ansi();
  int err = kiv::lockedupdate::Update(*path, [&](const std::string* current, std::string& next) {
    if (!current && !creates) return false;
    ProfileFile file = current ? ProfileFile::Parse(*current, cp) : ProfileFile::Empty(cp);
    change(file);
    next = file.Serialize();
    return !current || next != *current;
  });
  if (err != 0) {
    SetLastError(err == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(err));
    return FALSE;
  }
  return TRUE;
}

// GetPrivateProfileString on a loaded file; valueOf(section, key) finds a key's value.
template <class ValueOf>
DWORD GetString(const ProfileFile& file, ValueOf valueOf, LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                LPWSTR lpReturnedString, DWORD nSize) {
  SetLastError(ERROR_SUCCESS);
  if (!lpAppName) return CopyList(file.SectionNames(), lpReturnedString, nSize);
  const std::u16string_view section = TrimBlanks(lpAppName);
  if (!lpKeyName) {
    std::vector<std::u16string> keys = file.KeyNames(section);
    if (keys.empty()) return CopyDefault(lpDefault, lpReturnedString, nSize);
    return CopyList(keys, lpReturnedString, nSize);
  }
  std::optional<std::u16string> value = valueOf(section, TrimBlanks(lpKeyName));
  if (!value) return CopyDefault(lpDefault, lpReturnedString, nSize);
  return CopyString(*value, lpReturnedString, nSize);
}

}  // namespace
}  // namespace win

namespace kiv::profile {

struct Snapshot::Data {
  ProfileFile file;
  ProfileFile::ValueIndex values;
};

Snapshot Snapshot::Read(win::LPCWSTR fileName) {
  auto data = std::make_shared<Data>(Data{win::Load(fileName), {}});
  data->values = data->file.IndexValues();
  return Snapshot(std::move(data));
}

win::BOOL WriteStrings(win::LPCWSTR fileName, std::u16string_view sectionName,
                       const std::vector<std::pair<std::u16string, std::u16string>>& keysAndValues) {
  const std::u16string section(TrimBlanks(sectionName));
  if (!win::SafeSection(section)) return win::Refuse();
  std::vector<std::pair<std::u16string, std::u16string_view>> writes;
  for (const auto& [key, value] : keysAndValues) {
    writes.emplace_back(TrimBlanks(key), value);
    if (!win::SafeKey(writes.back().first) || win::HasLineBreak(value)) return win::Refuse();
  }
  return win::Change(fileName, true, [&](ProfileFile& f) {
    for (const auto& [key, value] : writes) f.SetValue(section, key, value);
  });
}

win::DWORD Snapshot::GetString(win::LPCWSTR section, win::LPCWSTR key, win::LPCWSTR defaultText, win::LPWSTR out,
                               win::DWORD size) const {
  if (!out || size == 0) return 0;
  const auto valueOf = [this](std::u16string_view s, std::u16string_view k) -> std::optional<std::u16string> {
    const auto inSection = data_->values.find(kiv::text::ToUpper(s));
    if (inSection == data_->values.end()) return std::nullopt;
    const auto value = inSection->second.find(kiv::text::ToUpper(k));
    if (value == inSection->second.end()) return std::nullopt;
    return value->second;
  };
  return win::GetString(data_->file, valueOf, section, key, defaultText, out, size);
}

}  // namespace kiv::profile

namespace win {

DWORD GetPrivateProfileString(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault,
                              LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  const ProfileFile file = Load(lpFileName);
  const auto valueOf = [&](std::u16string_view s, std::u16string_view k) { return file.Value(s, k); };
  return GetString(file, valueOf, lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize);
}

UINT GetPrivateProfileInt(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (!lpAppName || !lpKeyName) return static_cast<UINT>(nDefault);
  std::optional<std::u16string> value = Load(lpFileName).Value(TrimBlanks(lpAppName), TrimBlanks(lpKeyName));
  if (!value || value->empty()) return static_cast<UINT>(nDefault);
  return static_cast<UINT>(kiv::text::ParseLong(*value));
}

DWORD GetPrivateProfileSection(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString || nSize == 0) return 0;
  SetLastError(ERROR_SUCCESS);
  std::vector<std::u16string> entries;
  if (lpAppName) entries = Load(lpFileName).SectionEntries(TrimBlanks(lpAppName));
  return CopyList(entries, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNames(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  return GetPrivateProfileString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileString(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName) return Refuse();
  const std::u16string section(TrimBlanks(lpAppName));
  if (!SafeSection(section)) return Refuse();
  if (!lpKeyName) return Change(lpFileName, false, [&](ProfileFile& f) { f.DeleteSection(section); });
  const std::u16string key(TrimBlanks(lpKeyName));
  if (!SafeKey(key)) return Refuse();
  if (!lpString) return Change(lpFileName, false, [&](ProfileFile& f) { f.DeleteKey(section, key); });
  const std::u16string_view value = lpString;
  if (HasLineBreak(value)) return Refuse();
  return Change(lpFileName, true, [&](ProfileFile& f) { f.SetValue(section, key, value); });
}

BOOL WritePrivateProfileSection(LPCWSTR lpAppName, LPCWSTR lpString, LPCWSTR lpFileName) {
  if (!lpAppName) return Refuse();
  const std::u16string section(TrimBlanks(lpAppName));
  if (!SafeSection(section)) return Refuse();
  if (!lpString) return Change(lpFileName, false, [&](ProfileFile& f) { f.DeleteSection(section); });
  std::vector<std::u16string> entries;
  for (LPCWSTR p = lpString; *p; p += entries.back().size() + 1) {
    entries.emplace_back(p);
    std::u16string_view line = TrimBlanks(entries.back());
    if (HasLineBreak(line) || (!line.empty() && line.front() == u'[')) return Refuse();
  }
  return Change(lpFileName, true, [&](ProfileFile& f) { f.ReplaceSection(section, entries); });
}

}  // namespace win
