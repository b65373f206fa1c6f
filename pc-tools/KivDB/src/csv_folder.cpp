#include "csv_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <vector>

#include "applied_pairs.h"
#include "csv_records.h"
#include "file_replace.h"
#include "folder_commit.h"
#include "platform/codepage/codepage.h"
#include "platform/text/text.h"
#include "sql_dialect.h"
// Last: the driver manager's headers define macros that clash with platform names.
#include "odbc_handles.h"

namespace kiv::db {
namespace {

constexpr char16_t kChangedTable[] = u"\"kiv$changed\"";

std::u16string QuoteName(std::u16string_view name) { return Enquoted(name, u'"'); }
std::u16string QuoteLiteral(std::u16string_view text) { return Enquoted(text, u'\''); }

bool IsTableFile(const std::filesystem::path& path) {
  const std::u16string ext = kiv::text::ToLower(kiv::text::Utf8ToUtf16(path.extension().string()));
  return ext == u".csv" || ext == u".txt";
}

}  // namespace

bool CsvFolder::StampOf(const std::filesystem::path& path, Stamp& out) {
  struct stat info{};
  if (::lstat(path.c_str(), &info) != 0) return false;
  out = Stamp{static_cast<std::uintmax_t>(info.st_size),
              static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
              static_cast<std::uintmax_t>(info.st_ino)};
  return true;
}

CsvFolder::Stamps CsvFolder::TableFiles(const std::filesystem::path& folder) {
  Stamps stamps;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // A link could show a file from anywhere as a table.
    if (entry.symlink_status(ec).type() != std::filesystem::file_type::regular || !IsTableFile(entry.path())) continue;
    if (Stamp stamp; StampOf(entry.path(), stamp)) stamps[entry.path()] = stamp;
  }
  return stamps;
}

bool CsvFolder::Load(void* dbc, const std::filesystem::path& folder) {
  tables_.clear();
  rewritable_.clear();
  folder_ = folder;
  unfinished_ = false;
  if (!RunStatement(dbc, std::u16string(u"CREATE TABLE ") + kChangedTable + u"(name)")) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec) || !FolderCommit::Recover(folder)) return false;
  stamps_ = TableFiles(folder);
  for (const auto& [path, stamp] : stamps_) LoadFile(dbc, path);
  return LoadRecord(dbc);
}

bool CsvFolder::LoadRecord(void* dbc) {
  const std::filesystem::path path = folder_ / kiv::text::Utf16ToUtf8(kAppliedTable);
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return LoadFile(dbc, path);
  // UTF-8: pair names may hold any character.
  return MakeTable(dbc, kAppliedTable, {{u"name", u"digest", u"ok"}},
                   FileForm{path, "\xEF\xBB\xBFname,digest,ok\r\n", FileForm::Encoding::Utf8Bom, 3});
}

bool CsvFolder::Stale() const { return unfinished_ || TableFiles(folder_) != stamps_; }

void CsvFolder::AllowRewrite(std::u16string_view table) { rewritable_.insert(kiv::text::ToLower(table)); }

bool CsvFolder::LoadFile(void* dbc, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  FileForm form;
  form.path = path;
  std::u16string text;
  std::size_t headerEnd = bytes.size();
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    form.encoding = FileForm::Encoding::Utf16Le;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
      if (c == u'\n' && headerEnd == bytes.size()) headerEnd = i + 2;
      text += c;
    }
  } else {
    const bool bom = bytes.rfind("\xEF\xBB\xBF", 0) == 0;
    form.encoding = bom ? FileForm::Encoding::Utf8Bom : FileForm::Encoding::Ansi;
    const std::string_view body = std::string_view(bytes).substr(bom ? 3 : 0);
    text = bom ? kiv::text::Utf8ToUtf16(body) : kiv::codepage::AnsiToUtf16(body);
    const std::size_t lf = bytes.find('\n');
    if (lf != std::string::npos) headerEnd = lf + 1;
  }
  form.headerLine = bytes.substr(0, headerEnd);
  const auto records = ParseCsv(text);
  if (records.empty()) return false;
  return MakeTable(dbc, kiv::text::Utf8ToUtf16(path.filename().string()), records, std::move(form));
}

bool CsvFolder::MakeTable(void* dbc, const std::u16string& table,
                          const std::vector<std::vector<std::u16string>>& records, FileForm form) {
  std::vector<std::u16string> columns = records.front();
  // Records wider than the header keep their values through a rewrite.
  for (const auto& record : records) columns.resize(std::max(columns.size(), record.size()));
  std::set<std::u16string> seen;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].empty()) columns[i] = u"F" + kiv::text::Utf8ToUtf16(std::to_string(i + 1));
    if (!seen.insert(kiv::text::ToLower(columns[i])).second) return false;
  }
  form.columns = columns.size();
  const std::u16string quotedTable = QuoteName(table);
  std::u16string create = u"CREATE TABLE " + quotedTable + u"(";
  std::u16string insert = u"INSERT INTO " + quotedTable + u" VALUES(";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    create += (i > 0 ? u"," : u"") + QuoteName(columns[i]);
    insert += i > 0 ? u",?" : u"?";
  }
  if (!RunStatement(dbc, create + u")")) return false;
  for (std::size_t r = 1; r < records.size(); ++r) {
    std::vector<std::u16string> values = records[r];
    values.resize(columns.size());
    if (!RunStatement(dbc, insert + u")", values)) return false;
  }
  for (const char16_t* event : {u"INSERT", u"UPDATE", u"DELETE"}) {
    const std::u16string trigger = QuoteName(u"kiv$" + std::u16string(event) + u"$" + table);
    if (!RunStatement(dbc, u"CREATE TRIGGER " + trigger + u" AFTER " + event + u" ON " + quotedTable +
                               u" BEGIN INSERT INTO " + kChangedTable + u" VALUES(" + QuoteLiteral(table) + u"); END"))
      return false;
  }
  tables_.emplace(table, std::move(form));
  return true;
}

bool CsvFolder::Flush(void* dbc) {
  std::vector<std::vector<std::u16string>> changed;
  if (!FetchAllRows(dbc, std::u16string(u"SELECT DISTINCT name FROM ") + kChangedTable, changed)) return false;
  FolderCommit commit(folder_);
  std::vector<std::filesystem::path> written;
  for (const auto& row : changed) {
    const auto found = row.empty() ? tables_.end() : tables_.find(row.front());
    if (found == tables_.end()) continue;
    std::string bytes;
    if (!TableBytes(dbc, found->first, found->second, bytes) || !commit.Stage(found->second.path, bytes)) return false;
    written.push_back(found->second.path);
  }
  if (!commit.Commit()) {
    // Decided but not all in place: the next unit loads the folder again, which finishes it.
    unfinished_ = true;
    return false;
  }
  // Our own write does not make the folder stale; another program's change still does.
  for (const auto& path : written)
    if (Stamp stamp; IsTableFile(path) && StampOf(path, stamp)) stamps_[path] = stamp;
  rewritable_.clear();
  return RunStatement(dbc, std::u16string(u"DELETE FROM ") + kChangedTable);
}

bool CsvFolder::TableBytes(void* dbc, const std::u16string& table, const FileForm& form, std::string& bytes) {
  std::vector<std::vector<std::u16string>> rows;
  if (!FetchAllRows(dbc, u"SELECT * FROM " + QuoteName(table) + u" ORDER BY rowid", rows)) return false;
  std::u16string body;
  if (!form.headerLine.empty() && form.headerLine.back() != '\n') body += u"\r\n";
  for (const auto& row : rows) body += CsvRecord(row);
  bytes = form.headerLine;
  switch (form.encoding) {
    case FileForm::Encoding::Utf16Le:
      if (bytes.empty()) bytes = "\xFF\xFE";
      for (char16_t c : body) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
      }
      break;
    case FileForm::Encoding::Utf8Bom:
      bytes += kiv::text::Utf16ToUtf8(body);
      break;
    case FileForm::Encoding::Ansi:
      bytes += kiv::codepage::Utf16ToAnsi(body);
      break;
  }
  if (IsReadOnly(form.path)) {
    if (rewritable_.count(kiv::text::ToLower(table)) == 0) return false;
    std::error_code ec;
    std::filesystem::permissions(form.path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
    if (ec) return false;
  }
  return true;
}

}  // namespace kiv::db
