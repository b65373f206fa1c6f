#include "kivdb/file_source_delete.h"

#include <fstream>
#include <iterator>

#include "dlg_trace.h"
#include "file_replace.h"
#include "platform/machine/hostpath.h"
#include "platform/text/secret.h"
#include "platform/text/text.h"

namespace kiv::db {
namespace {

constexpr std::u16string_view kDeleteFrom = u"DELETE FROM ";

// The first line of a file's bytes with its line end as CR LF: the whole line however long,
// and in UTF-16LE files the line up to its own line feed.
std::string FirstLine(const std::string& bytes) {
  const bool utf16 = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  if (utf16) {
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      if (bytes[i] == '\n' && bytes[i + 1] == '\0') {
        std::string line = bytes.substr(0, i);
        if (line.size() >= 4 && line.compare(line.size() - 2, 2, std::string("\r\0", 2)) == 0) line.resize(line.size() - 2);
        return line + std::string("\r\0\n\0", 4);
      }
    }
    return bytes;
  }
  const std::size_t lf = bytes.find('\n');
  if (lf == std::string::npos) return bytes;
  std::string line = bytes.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line + "\r\n";
}

std::int32_t KeepFirstLine(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return kDeleteFileFailed;
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return kDeleteFileFailed;
  in.close();
  std::error_code ec;
  // The read-only attribute is cleared first, as a user's delete of the records would.
  std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
  if (ec) return kDeleteFileFailed;
  return ReplaceFileContent(file, FirstLine(bytes)) ? kDeleteOk : kDeleteFileFailed;
}

bool OnlyEndFollows(std::u16string_view rest) {
  for (char16_t c : rest)
    if (!kiv::text::IsSpace(c) && c != u';') return false;
  return true;
}

// A file or sheet name that stays a single name in its folder or book.
bool IsPlainName(std::u16string_view name) {
  if (name.empty() || name == u"." || name == u"..") return false;
  return name.find_first_of(u"\\/:[]\"*?<>|") == std::u16string_view::npos && name.find(u"..") == std::u16string_view::npos;
}

// The folder entry whose name equals name without regard to letter case.
bool FindEntry(const std::filesystem::path& folder, std::u16string_view name, std::filesystem::path& out) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (kiv::text::EqualsNoCase(kiv::text::Utf8ToUtf16(entry.path().filename().string()), name)) {
      out = entry.path();
      return entry.symlink_status(ec).type() == std::filesystem::file_type::regular;
    }
  }
  return false;
}

// The statement that empties the one table a whole-table "DELETE FROM [name]" names: 0 or a
// message number.
std::int32_t DeleteTableRecords(const SourceMap& map, std::u16string_view connectionString,
                                std::u16string_view statement, TableDelete& out) {
  if (statement.size() < kDeleteFrom.size() ||
      !kiv::text::EqualsNoCase(statement.substr(0, kDeleteFrom.size()), kDeleteFrom))
    return kDeleteRefused;
  const std::size_t open = statement.find(u'[');
  const std::size_t close = statement.find(u']', open);
  if (open == std::u16string_view::npos || close == std::u16string_view::npos ||
      !OnlyEndFollows(statement.substr(kDeleteFrom.size(), open - kDeleteFrom.size())) ||
      !OnlyEndFollows(statement.substr(close + 1)))
    return kDeleteRefused;  // a condition or anything else besides the table
  std::u16string_view name = statement.substr(open + 1, close - open - 1);

  SourceTarget target;
  if (!ResolveSource(map, connectionString, target)) return kDeleteNoSource;
  if (target.kind == SourceKind::TextFolder) {
    if (!IsPlainName(name)) return kDeleteRefused;
    std::filesystem::path file;
    if (!FindEntry(target.hostPath, name, file)) return kDeleteFileFailed;
    out.table = kiv::text::Utf8ToUtf16(file.filename().string());
    out.statement = SqlStatement{u"DELETE FROM [" + out.table + u"]", {}};
    out.failure = kDeleteFileFailed;
    return kDeleteOk;
  }
  const bool sheet = target.namedBook;
  if (sheet) name = name.substr(0, name.find(u'$'));
  if (!IsPlainName(name)) return kDeleteRefused;
  out.table = std::u16string(name);
  out.statement = SqlStatement{u"DELETE FROM [" + out.table + (sheet ? u"$]" : u"]"), {}};
  out.failure = kOdbcExec;
  return kDeleteOk;
}

}  // namespace

std::int32_t KivDB_DeleteFileRecord(const std::u16string& filePath) {
  KIVDB_FUNC_TRACE_START(u"KivDB_DeleteFileRecord", u"%s", filePath.c_str());
  const auto host = kiv::machine::ToHostPath(filePath);
  const std::int32_t rc = host ? KeepFirstLine(*host) : kDeleteFileFailed;
  KIVDB_DLG_TRACE_END(u"%d", rc);
  return rc;
}

bool StartsWithDelete(std::u16string_view statement) {
  constexpr std::u16string_view kDeletePrefix = u"DELETE FROM ";
  return statement.size() >= kDeletePrefix.size() &&
         kiv::text::EqualsNoCase(statement.substr(0, kDeletePrefix.size()), kDeletePrefix);
}

std::int32_t ExcelDeleteRecord(const SourceMap& map, std::u16string_view connectionString,
                               std::u16string_view statement, TableDelete& out) {
  KIVDB_FUNC_TRACE_START(u"CKivDBDlg::ExcelDeleteRecord", u"%s, %s",
                         kiv::secret::MaskSecrets(connectionString).c_str(), std::u16string(statement).c_str());
  const std::int32_t rc = DeleteTableRecords(map, connectionString, statement, out);
  KIVDB_DLG_TRACE_END(u"%d", rc);
  return rc;
}

}  // namespace kiv::db
