#include "kivdb/source_map.h"

#include <array>
#include <cstdio>

#include "common/paths.h"
#include "platform/machine/hostpath.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"

namespace kiv::db {
namespace {

constexpr char16_t kSection[] = u"DBMAP";
constexpr std::u16string_view kTextDriverPrefix = u"Driver={Microsoft Text Driver (*.txt; *.csv)}";
// Spreadsheet drivers as the generator writes them: any "Excel" driver name.
constexpr std::u16string_view kExcelDriverWord = u"excel";

std::u16string ReadKey(const std::u16string& ini, const std::u16string& key) {
  std::array<char16_t, 4096> buffer{};
  win::GetPrivateProfileString(kSection, key.c_str(), u"", buffer.data(), static_cast<win::DWORD>(buffer.size()),
                               ini.c_str());
  return std::u16string(buffer.data());
}

std::u16string NumberedKey(std::u16string_view name, int n) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%02d", n);
  std::u16string key(name);
  for (const char* p = digits; *p != '\0'; ++p) key += static_cast<char16_t>(*p);
  return key;
}

std::u16string FolderOf(const std::u16string& path) {
  const auto cut = path.find_last_of(u"\\/");
  return cut == std::u16string::npos ? std::u16string() : path.substr(0, cut);
}

std::u16string Trimmed(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && kiv::text::IsSpace(text[begin])) ++begin;
  while (end > begin && kiv::text::IsSpace(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

bool HostPathOf(const std::u16string& base, std::u16string_view windowsPath, std::filesystem::path& out) {
  std::u16string joined = base;
  const std::u16string name(windowsPath);
  kiv::cmn::Kiv_PathCombine(joined, name.c_str());
  if (joined.empty()) return false;
  const auto host = kiv::machine::ToHostPath(joined);
  if (!host) return false;
  std::error_code ec;
  out = std::filesystem::weakly_canonical(*host, ec);
  return !ec;
}

bool LiesInside(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Characters that would change the meaning of the driver's connection string.
bool FitsConnectionString(const std::filesystem::path& path) {
  const std::string text = path.string();
  return text.find_first_of(";{}=") == std::string::npos;
}

}  // namespace

std::int32_t LoadSourceMap(const std::u16string& kivDbIniPath, SourceMap& out) {
  out = SourceMap{};
  out.iniPath = kivDbIniPath;
  out.baseFolder = FolderOf(kivDbIniPath);
  for (int n = 1; n < 100; ++n) {
    const std::u16string root = ReadKey(kivDbIniPath, NumberedKey(u"ROOT", n));
    if (root.empty()) break;
    std::filesystem::path host;
    if (!HostPathOf(out.baseFolder, root, host)) return 1;
    out.roots.push_back(host);
  }
  if (out.roots.empty()) {
    std::filesystem::path host;
    if (!HostPathOf(out.baseFolder, u".", host)) return 1;
    out.roots.push_back(host);
  }
  out.walBooks = win::GetPrivateProfileInt(kSection, u"WAL", 0, kivDbIniPath.c_str()) != 0;
  for (int n = 1; n < 100; ++n) {
    SourceMap::Redirect redirect{ReadKey(kivDbIniPath, NumberedKey(u"SOURCE", n)),
                                 ReadKey(kivDbIniPath, NumberedKey(u"TARGET", n))};
    if (redirect.source.empty()) break;
    if (redirect.target.empty()) return 1;
    out.redirects.push_back(std::move(redirect));
  }
  return 0;
}

std::u16string ConnectDbq(std::u16string_view connectionString) {
  std::size_t start = 0;
  while (start <= connectionString.size()) {
    std::size_t end = connectionString.find(u';', start);
    if (end == std::u16string_view::npos) end = connectionString.size();
    const std::u16string_view item = connectionString.substr(start, end - start);
    if (item.size() >= 4 && kiv::text::EqualsNoCase(item.substr(0, 4), u"dbq=")) return std::u16string(item.substr(4));
    start = end + 1;
  }
  return {};
}

bool NamesPostgres(std::u16string_view driverConnect) {
  return kiv::text::ToLower(driverConnect).find(u"postgresql") != std::u16string::npos;
}

bool IsTextDriver(std::u16string_view connectionString) {
  return connectionString.size() >= kTextDriverPrefix.size() &&
         kiv::text::EqualsNoCase(connectionString.substr(0, kTextDriverPrefix.size()), kTextDriverPrefix);
}

bool ResolveDataPath(const SourceMap& map, std::u16string_view dbq, std::filesystem::path& out) {
  const std::u16string path = Trimmed(dbq);
  if (path.empty() || !HostPathOf(map.baseFolder, path, out)) return false;
  for (const auto& root : map.roots)
    if (LiesInside(out, root)) return FitsConnectionString(out);
  return false;
}

bool ResolveSource(const SourceMap& map, std::u16string_view connectionString, SourceTarget& out) {
  out = SourceTarget{};
  const std::u16string dbq = ConnectDbq(connectionString);
  const std::u16string driverPart(connectionString.substr(0, connectionString.find(u';')));
  out.namedBook = kiv::text::ToLower(driverPart).find(kExcelDriverWord) != std::u16string::npos;
  const std::u16string key = dbq.empty() ? Trimmed(connectionString) : Trimmed(dbq);
  if (key.empty()) return false;
  for (const auto& redirect : map.redirects) {
    if (kiv::text::EqualsNoCase(Trimmed(redirect.source), key)) {
      out.kind = SourceKind::Odbc;
      out.driverConnect = redirect.target;
      // PostgreSQL's driver reads a query's whole result into memory before the first row is
      // fetched; with a cursor it reads as the rows are fetched, so a reply's bound bounds it.
      const std::u16string lower = kiv::text::ToLower(out.driverConnect);
      if (NamesPostgres(lower) && lower.find(u"usedeclarefetch") == std::u16string::npos) {
        if (!out.driverConnect.empty() && out.driverConnect.back() != u';') out.driverConnect += u';';
        out.driverConnect += u"UseDeclareFetch=1;Fetch=512;";
      }
      return true;
    }
  }
  if (dbq.empty() || !ResolveDataPath(map, dbq, out.hostPath)) return false;
  std::error_code ec;
  if (IsTextDriver(connectionString)) {
    if (!std::filesystem::is_directory(out.hostPath, ec)) return false;
    out.kind = SourceKind::TextFolder;
    out.driverConnect = u"Driver=SQLite3;Database=:memory:;Timeout=5000;StepAPI=1;";
    return true;
  }
  if (!out.namedBook) return false;
  out.hostPath.replace_extension(".sqlite");
  if (!std::filesystem::is_regular_file(out.hostPath, ec)) return false;
  out.kind = SourceKind::Book;
  out.walBook = map.walBooks;
  // The driver syncs less than in full unless told: an acknowledged row must survive a crash.
  // Without its step mode it reads a query's whole result into memory when the query runs.
  out.driverConnect = u"Driver=SQLite3;Database=" + kiv::text::Utf8ToUtf16(out.hostPath.string()) +
                      u";NoCreat=1;Timeout=5000;SyncPragma=FULL;StepAPI=1;" + (map.walBooks ? u"JournalMode=WAL;" : u"");
  return true;
}

}  // namespace kiv::db
