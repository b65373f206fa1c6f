#include "fuzz_entries.h"

#include <stdlib.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "csv_records.h"
#include "insert_batch.h"
#include "kivdb/upload_files.h"
#include "kivdb/client_filter.h"
#include "kivdb/request_reader.h"
#include "kivdb/source_map.h"
#include "kivdb/sql_template.h"
#include "platform/machine/machine.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::db::fuzz {
namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

std::u16string Utf16(const std::uint8_t* data, std::size_t size) {
  return kiv::utf16le::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size & ~std::size_t{1}));
}

// '?' outside literals, quoted names and comments: the markers the data source binds.
std::size_t Markers(std::u16string_view sql) {
  std::size_t markers = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char16_t c = sql[i];
    const std::u16string_view rest = sql.substr(i);
    std::u16string_view end;
    if (c == u'\'') end = u"'";
    else if (c == u'"') end = u"\"";
    else if (c == u'[') end = u"]";
    else if (rest.starts_with(u"--")) end = u"\n";
    else if (rest.starts_with(u"/*")) end = u"*/";
    if (!end.empty()) {
      const std::size_t close = sql.find(end, i + (c == u'/' ? 2 : 1));
      if (close == std::u16string_view::npos) return markers;
      i = close + end.size() - 1;
      continue;
    }
    markers += c == u'?' ? 1 : 0;
  }
  return markers;
}

// A machine with one data root, made once for the process; the folder of the machine.
const std::filesystem::path& Root() {
  static const std::filesystem::path root = [] {
    std::string folder = (std::filesystem::temp_directory_path() / "kiv-fuzz-XXXXXX").string();
    Check(::mkdtemp(folder.data()) != nullptr);
    const std::filesystem::path made(folder);
    std::filesystem::create_directories(made / "C/data/Csv");
    std::filesystem::create_directories(made / "C/KivDB");
    std::ofstream(made / "C/data/Book.sqlite") << "";
    std::ofstream(made / "machine.ini") << "[machine]\nkind=PC\ncodepage=932\n";
    std::ofstream(made / "C/KivDB/KivDB.ini") << "[DBMAP]\r\nROOT01=C:\\data\r\nSOURCE01=C:\\data\\Pg.xls\r\n"
                                                 "TARGET01=Driver={PostgreSQL Unicode};Server=127.0.0.1;\r\n";
    kiv::machine::Use(made);
    return made;
  }();
  return root;
}

const SourceMap& Map() {
  static const SourceMap map = [] {
    Root();
    SourceMap loaded;
    Check(LoadSourceMap(u"C:\\KivDB\\KivDB.ini", loaded) == 0);
    return loaded;
  }();
  return map;
}

}  // namespace

int Request(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool ends = HoldsTerminator(bytes);
  // A terminator found in a prefix stays found when more bytes come.
  if (size > 0) Check(!HoldsTerminator(bytes.substr(0, size - 1)) || ends);

  const std::u16string text = RequestText(bytes);
  Check(text.find(u'\0') == std::u16string::npos);
  // The fields, joined by TAB again, are the text.
  std::u16string joined;
  std::size_t tabs = 0;
  for (const char16_t c : text) tabs += c == u'\t' ? 1 : 0;
  for (std::size_t k = 0; k <= tabs; ++k) {
    if (k > 0) joined += u'\t';
    joined += RequestField(text, k);
  }
  Check(joined == text);
  Check(RequestField(text, tabs + 1).empty());

  ClientFilter filter;
  filter.Load(text, false);
  for (const ClientFilter::Network& network : filter.Networks()) Check((network.address & ~network.mask) == 0);
  return 0;
}

int TemplateFill(const std::uint8_t* data, std::size_t size) {
  const std::u16string text = Utf16(data, size);
  const std::size_t cut = text.find(u'\n');
  const std::u16string_view source = std::u16string_view(text).substr(0, cut);
  const std::u16string_view values = cut == std::u16string::npos ? std::u16string_view() : std::u16string_view(text).substr(cut + 1);
  SqlStatement statement;
  const std::int32_t rc = GetSqlString(statement, source, values, 0);
  // The form read once for many records fills exactly as the single fill does.
  const SqlTemplate form(source);
  std::u16string_view filledText;
  std::vector<std::u16string_view> params;
  std::deque<std::u16string> store;
  const std::int32_t viewsRc = form.FillViews(values, 0, filledText, params, store);
  if (rc != kFillOk || viewsRc == kFillNoValue) {
    Check(statement.text.empty() && statement.params.empty());  // left as given
    Check(viewsRc == (rc == kFillOk ? kFillNoValue : rc) && params.empty());
    return 0;
  }
  Check(viewsRc == kFillOk && filledText == statement.text);
  Check(params == std::vector<std::u16string_view>(statement.params.begin(), statement.params.end()));
  Check(statement.params.size() <= static_cast<std::size_t>(kMaxTemplateValues));
  Check(Markers(statement.text) == statement.params.size());
  StatementText(statement);
  return 0;
}

int ConnectionMap(const std::uint8_t* data, std::size_t size) {
  const SourceMap& map = Map();
  const std::u16string text = Utf16(data, size);
  const std::u16string dbq = ConnectDbq(text);
  Check(text.find(dbq) != std::u16string::npos);
  SourceTarget target;
  if (!ResolveSource(map, text, target)) return 0;
  if (target.kind == SourceKind::Odbc) {
    // The target as written, and for PostgreSQL the cursor setting that bounds a query's memory.
    Check(target.driverConnect == map.redirects.front().target + u"UseDeclareFetch=1;Fetch=512;");
    return 0;
  }
  const std::string path = target.hostPath.string();
  const std::string root = map.roots.front().string();
  Check(path.compare(0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/'));
  Check(path.find_first_of(";{}=") == std::string::npos);
  return 0;
}

int CsvReader(const std::uint8_t* data, std::size_t size) {
  const auto records = ParseCsv(Utf16(data, size));
  std::u16string written;
  for (const auto& record : records) {
    Check(!record.empty());
    written += CsvRecord(record);
  }
  Check(ParseCsv(written) == records);
  return 0;
}

int UploadPair(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t headerBytes = std::min<std::size_t>(size - 2, data[0] | data[1] << 8);
  const std::string_view header(reinterpret_cast<const char*>(data) + 2, headerBytes);
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 2 + headerBytes, size - 2 - headerBytes);
  std::ofstream(Root() / "C/KivDB/pair.hdr", std::ios::binary | std::ios::trunc) << header;
  const UploadHeader read = ReadUploadHeader(u"C:\\KivDB\\pair.hdr");
  if (read.end == 0) {
    Check(read.cmd.empty());
    return 0;
  }
  // A value is whole or refused, never cut.
  const std::size_t limit = HeaderValueLimit(read.cmd);
  for (const std::u16string& value : read.args) Check(value.size() <= limit);
  Check(read.cmd.size() <= kSelectExecValueChars);
  for (const RecordForm form : {RecordForm::Ansi, RecordForm::WideOrBytes}) {
    const UploadRecords records = SplitUploadRecords(bytes, form);
    std::size_t lineFeeds = 0;
    for (const char c : bytes) lineFeeds += c == '\n' ? 1 : 0;
    Check(records.size() <= lineFeeds + 1);
    for (std::size_t r = 0; r < records.size(); ++r) {
      const std::u16string_view record = records[r];
      // A record is one line: no line feed is left inside, however long it is.
      Check(record.find(u'\n') == std::u16string_view::npos);
      SqlStatement statement;
      if (GetSqlString(statement, read.args[2], record, 0) != kFillOk) continue;
      Check(Markers(statement.text) == statement.params.size());
      // Rows joined into one statement keep one marker per value.
      if (const std::size_t tuple = PlainInsertTuple(statement.text); tuple != std::u16string::npos) {
        const std::u16string joined = JoinedInsertText(statement.text, tuple, 3);
        Check(Markers(joined) == 3 * statement.params.size());
        // and stay a plain insert, which the SQLite driver is given in the form it keeps compiled.
        Check(IsPlainInsert(statement.text) && IsPlainInsert(joined));
      }
    }
  }
  return 0;
}

}  // namespace kiv::db::fuzz
