#include "kivdb/kiv_odbc.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "calltrace/stacklog.h"
#include "csv_folder.h"
#include "insert_batch.h"
#include "kivdb/statement_policy.h"
#include "platform/text/secret.h"
#include "platform/text/text.h"
#include "sqlite_guard.h"
// Last: the driver manager's headers define macros that clash with platform names.
#include "odbc_handles.h"

namespace kiv::db {
namespace {

constexpr char16_t kTraceSource[] = u"KivOdbc.cpp";
constexpr std::size_t kColumnBufferBytes = 512;
constexpr std::size_t kMaxValueChars = 255;
constexpr std::size_t kDiagMessageChars = 512;
// Statements kept prepared per connection; the templates of one installation are few.
constexpr std::size_t kPreparedStatements = 64;

#define KIVDB_TRACE_START(function, ...)                                                     \
  do {                                                                                       \
    if (g_bStacklog) log_class_start(kTraceSource, __LINE__, this, function, __VA_ARGS__);   \
  } while (0)
#define KIVDB_TRACE_END(...)                                  \
  do {                                                        \
    if (g_bStacklog) log_end(kTraceSource, __LINE__, __VA_ARGS__); \
  } while (0)
#define KIVDB_TRACE_PRINT(...)                                    \
  do {                                                            \
    if (g_bStacklog) log_printf(kTraceSource, __LINE__, __VA_ARGS__); \
  } while (0)

std::u16string Ascii(const char* text) {
  std::u16string out;
  for (const char* p = text; *p != '\0'; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return out;
}

unsigned HandleBits(SQLHANDLE h) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(h)); }

// The SQLite driver compiles a statement at SQLPrepare and keeps it only when the statement reads
// as a query (it begins with SELECT, PRAGMA, WITH or EXPLAIN); any other statement it compiles
// anew at every SQLExecute, and again for every row of a parameter array. A plain INSERT names
// nothing but its table and columns, so it is prepared behind a WITH clause that nothing reads:
// the same statement, compiled once, then only bound and stepped.
std::u16string SqliteKeptForm(const std::u16string& text) {
  if (!IsPlainInsert(text)) return text;
  return u"WITH \"kiv$kept\" AS (SELECT 1) " + text;
}

// A book in the rollback-journal mode keeps its journal file between transactions, its header
// zeroed at each commit, instead of deleting it: still a rollback journal that any connection
// rolls back after a crash, and every step of a commit still synced in full, but each commit
// overwrites the same blocks of one file rather than creating the journal, allocating its
// blocks and removing it again, which made every sync of the journal a sync of the file
// system's metadata. The journal is cut back to 1 MiB after a commit that grew it beyond
// (a large upload). A book in write-ahead-log mode stays as it is.
void KeepRollbackJournal(SQLHDBC dbc) {
  std::vector<std::vector<std::u16string>> mode;
  if (!FetchAllRows(dbc, u"PRAGMA journal_mode", mode) || mode.size() != 1 || mode[0].size() != 1 ||
      kiv::text::ToLower(mode[0][0]) != u"delete")
    return;
  RunStatement(dbc, u"PRAGMA journal_mode = PERSIST");
  RunStatement(dbc, u"PRAGMA journal_size_limit = 1048576");
}

}  // namespace

struct CKivOdbc::Impl {
  SourceMap map;
  OdbcHandle env{SQL_HANDLE_ENV};
  OdbcHandle dbc{SQL_HANDLE_DBC};
  bool connected = false;
  bool autoCommit = true;  // as the caller sees it
  bool lost = false;       // the last failure was one of the connection
  SourceTarget target;
  std::unique_ptr<CsvFolder> csv;
  SqliteGuard sqlite;    // books, text folders and other SQLite files
  bool postgres = false;
  // The settings the PostgreSQL driver made for its session, made again after each reset: one
  // statement and its values.
  SqlStatement driverSettings{{}, {}, StatementScope::Own};
  std::u16string errMsg;
  // Statements prepared on this connection, by their text as run; a statement is judged for its
  // scope as it is compiled, so the same text of another scope is compiled anew.
  struct PreparedStatement {
    OdbcHandle stmt;
    ParamBuffers params;
    StatementScope scope = StatementScope::Rows;
  };
  std::unordered_map<std::u16string, PreparedStatement> prepared;

  void AppendDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    for (SQLSMALLINT record = 1;; ++record) {
      std::array<char16_t, 6> state{};
      std::array<char16_t, kDiagMessageChars + 1> message{};
      SQLINTEGER native = 0;
      SQLSMALLINT length = 0;
      const SQLRETURN rc = SQLGetDiagRecW(type, handle, record, Wide(state.data()), &native, Wide(message.data()),
                                          static_cast<SQLSMALLINT>(message.size()), &length);
      if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
      // Class 08 is the connection's: it cannot serve the next statement.
      if (state[0] == u'0' && state[1] == u'8') lost = true;
      char nativeText[32];
      std::snprintf(nativeText, sizeof nativeText, "%ld", static_cast<long>(native));
      errMsg += u"SQLSTATE: " + std::u16string(state.data()) + u"\n";
      errMsg += u"\tNative Error Code: " + Ascii(nativeText) + u"\n";
      errMsg += u"\t" + kiv::secret::MaskSecrets(message.data()) + u" \n";
    }
  }

  // The diagnostics of the statement, or of the connection when there is no statement.
  void SetSQLErrMsg(SQLHSTMT stmt) {
    errMsg.clear();
    if (stmt != SQL_NULL_HANDLE)
      AppendDiagnostics(SQL_HANDLE_STMT, stmt);
    else if (dbc)
      AppendDiagnostics(SQL_HANDLE_DBC, dbc.get());
  }

  // Ends the caller's unit of work on a CSV target: written back and committed, or rolled back.
  bool EndCsvUnit(bool commit) {
    if (commit && !csv->Flush(dbc.get())) {
      SQLEndTran(SQL_HANDLE_DBC, dbc.get(), SQL_ROLLBACK);
      csv->ForgetRewrites();
      return false;
    }
    if (!commit) csv->ForgetRewrites();
    return Succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc.get(), commit ? SQL_COMMIT : SQL_ROLLBACK));
  }

  // A statement handle for text, prepared once per connection with the buffers its values are
  // bound to; null when it cannot be had (`failed` then holds the handle whose diagnostics tell
  // why). `compileOnce`: the SQLite driver is given the form it keeps compiled (SqliteKeptForm).
  SQLHSTMT Prepared(std::u16string_view text, StatementScope scope, bool compileOnce, OdbcHandle& failed,
                    ParamBuffers*& buffers) {
    const std::u16string key(text);
    if (const auto it = prepared.find(key); it != prepared.end()) {
      if (it->second.scope == scope) {
        SQLFreeStmt(it->second.stmt.get(), SQL_CLOSE);
        buffers = &it->second.params;
        return it->second.stmt.get();
      }
      prepared.erase(it);
    }
    OdbcHandle stmt;
    if (!stmt.Allocate(SQL_HANDLE_STMT, dbc.get())) return SQL_NULL_HANDLE;
    std::u16string copy = compileOnce ? SqliteKeptForm(key) : key;
    if (!Succeeded(SQLPrepareW(stmt.get(), Wide(copy.data()), SQL_NTS))) {
      failed = std::move(stmt);
      return SQL_NULL_HANDLE;
    }
    if (prepared.size() >= kPreparedStatements) prepared.clear();
    auto& kept = prepared.emplace(key, PreparedStatement{std::move(stmt), {}, scope}).first->second;
    buffers = &kept.params;
    return kept.stmt.get();
  }

  // PostgreSQL: the settings the driver made, kept to be made again after a reset; false when
  // the server reads string literals otherwise than PostgreSQL's own parser does, which judges
  // the statements (backslashes as escapes would let a value's quote end its literal).
  bool ReadDriverSettings() {
    std::vector<std::vector<std::u16string>> rows;
    if (!FetchAllRows(dbc.get(),
                      u"SELECT name, setting FROM pg_settings WHERE source = 'session' OR name = "
                      u"'standard_conforming_strings'",
                      rows))
      return false;
    driverSettings = SqlStatement{{}, {}, StatementScope::Own};
    bool standardStrings = false;
    for (const auto& row : rows) {
      if (row.size() != 2) return false;
      if (row[0] == u"standard_conforming_strings") standardStrings = row[1] == u"on";
      driverSettings.text += driverSettings.text.empty() ? u"SELECT " : u", ";
      driverSettings.text += u"set_config(?, ?, false)";
      driverSettings.params.push_back(row[0]);
      driverSettings.params.push_back(row[1]);
    }
    return standardStrings;
  }
};

CKivOdbc::CKivOdbc() : impl_(std::make_unique<Impl>()) {}

CKivOdbc::~CKivOdbc() {
  Disconnect();
  Exit();
}

void CKivOdbc::SetSourceMap(SourceMap map) { impl_->map = std::move(map); }
const SourceMap& CKivOdbc::GetSourceMap() const { return impl_->map; }

std::int32_t CKivOdbc::Init() {
  KIVDB_TRACE_START(u"CKivOdbc::Init", u"%s", u"");
  Disconnect();  // a connected handle could not be freed
  impl_->errMsg.clear();
  if (!impl_->env.Allocate(SQL_HANDLE_ENV, SQL_NULL_HANDLE) ||
      !Succeeded(SQLSetEnvAttr(impl_->env.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
    impl_->env.Reset();
    KIVDB_TRACE_END(u"%d", kOdbcNoEnv);
    return kOdbcNoEnv;
  }
  KIVDB_TRACE_PRINT(u" : hEnv=0x%08x", HandleBits(impl_->env.get()));
  if (!impl_->dbc.Allocate(SQL_HANDLE_DBC, impl_->env.get())) {
    impl_->env.Reset();
    KIVDB_TRACE_END(u"%d", kOdbcNoDbc);
    return kOdbcNoDbc;
  }
  KIVDB_TRACE_PRINT(u" : hConnect=0x%08x", HandleBits(impl_->dbc.get()));
  KIVDB_TRACE_END(u"%d", kOdbcOk);
  return kOdbcOk;
}

std::int32_t CKivOdbc::Exit() {
  KIVDB_TRACE_START(u"CKivOdbc::Exit", u"%s", u"");
  impl_->errMsg.clear();
  Disconnect();
  impl_->dbc.Reset();
  impl_->env.Reset();
  KIVDB_TRACE_END(u"%d", kOdbcOk);
  return kOdbcOk;
}

std::int32_t CKivOdbc::Connect(std::u16string_view connectionString) {
  KIVDB_TRACE_START(u"CKivOdbc::Connect", u"%s", kiv::secret::MaskSecrets(connectionString).c_str());
  SourceTarget target;
  if (!impl_->dbc || !ResolveSource(impl_->map, connectionString, target)) {
    if (impl_->connected) Disconnect();
    KIVDB_TRACE_END(u"%d", kOdbcConnect);
    return kOdbcConnect;
  }
  const std::int32_t rc = ConnectResolved(target);
  KIVDB_TRACE_END(u"%d", rc);
  return rc;
}

std::int32_t CKivOdbc::ConnectTarget(const SourceTarget& target) {
  KIVDB_TRACE_START(u"CKivOdbc::Connect", u"%s", kiv::secret::MaskSecrets(target.driverConnect).c_str());
  const std::int32_t rc = ConnectResolved(target);
  KIVDB_TRACE_END(u"%d", rc);
  return rc;
}

std::int32_t CKivOdbc::ConnectResolved(const SourceTarget& target) {
  if (impl_->connected) Disconnect();
  impl_->lost = false;
  if (!impl_->dbc) return kOdbcConnect;
  impl_->target = target;
  const SqlGrammar grammar = GrammarOf(target);
  impl_->postgres = grammar == SqlGrammar::Postgres;
  std::array<char16_t, 4096> out{};
  SQLSMALLINT outLength = 0;
  std::u16string in = impl_->target.driverConnect;
  if (grammar == SqlGrammar::Sqlite) SqliteGuard::ExpectConnection();
  const SQLRETURN rc = SQLDriverConnectW(impl_->dbc.get(), nullptr, Wide(in.data()), static_cast<SQLSMALLINT>(in.size()),
                                         Wide(out.data()), 4092, &outLength, SQL_DRIVER_NOPROMPT);
  KIVDB_TRACE_PRINT(u" : szConnStrOut=%s, *pcbConnStrOut=%d", kiv::secret::MaskSecrets(out.data()).c_str(),
                    static_cast<int>(outLength));
  if (!Succeeded(rc)) {
    impl_->SetSQLErrMsg(SQL_NULL_HANDLE);
    SQLDisconnect(impl_->dbc.get());
    return kOdbcConnect;
  }
  const bool guarded = grammar != SqlGrammar::Sqlite || impl_->sqlite.Take();
  if (!guarded || (impl_->postgres && !impl_->ReadDriverSettings())) {
    impl_->errMsg = guarded ? u"SQLSTATE: 08001\n\tNative Error Code: 0\n\tThe server reads backslashes in string "
                              u"literals as escapes (standard_conforming_strings is off) \n"
                            : u"SQLSTATE: 08001\n\tNative Error Code: 0\n\tThe SQLite driver's connection cannot be "
                              u"judged (it uses a SQLite library of its own) \n";
    impl_->sqlite.Release();
    SQLDisconnect(impl_->dbc.get());
    return kOdbcConnect;
  }
  impl_->connected = true;
  impl_->autoCommit = true;
  if (impl_->target.kind == SourceKind::TextFolder) {
    // The folder's files change only when a whole unit of work succeeded, so the driver itself
    // never commits on its own.
    impl_->csv = std::make_unique<CsvFolder>();
    const bool loaded =
        Succeeded(SQLSetConnectAttr(impl_->dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                    reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)) &&
        impl_->csv->Load(impl_->dbc.get(), impl_->target.hostPath) &&
        Succeeded(SQLEndTran(SQL_HANDLE_DBC, impl_->dbc.get(), SQL_COMMIT));
    if (!loaded) {
      Disconnect();
      return kOdbcConnect;
    }
  } else {
    SQLSetConnectAttr(impl_->dbc.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON),
                      SQL_IS_UINTEGER);
    // A large transaction (an uploaded file) whose pages outgrow the cache spills them to the
    // book mid-way, syncing the journal each time and reading them back.
    if (impl_->target.kind == SourceKind::Book) {
      RunStatement(impl_->dbc.get(), u"PRAGMA cache_size = -32768");
      KeepRollbackJournal(impl_->dbc.get());
    }
  }
  KIVDB_TRACE_PRINT(u" : ucOutConnectStr=%s", kiv::secret::MaskSecrets(out.data()).c_str());
  return kOdbcOk;
}

bool CKivOdbc::Connected() const { return impl_->connected; }

const SourceTarget& CKivOdbc::Target() const { return impl_->target; }

bool CKivOdbc::ConnectionLost() const {
  if (!impl_->connected) return true;
  if (impl_->lost) return true;
  SQLUINTEGER dead = SQL_CD_FALSE;
  return Succeeded(SQLGetConnectAttr(impl_->dbc.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
         dead == SQL_CD_TRUE;
}

bool CKivOdbc::RefreshTextFolder() {
  if (!impl_->connected || !impl_->csv || !impl_->csv->Stale()) return impl_->connected;
  const SourceTarget target = impl_->target;
  return ConnectTarget(target) == kOdbcOk;
}

bool CKivOdbc::LeaveLogSyncToCaller() {
  if (!impl_->connected || impl_->target.kind != SourceKind::Book || !impl_->target.walBook) return false;
  std::vector<std::vector<std::u16string>> mode;
  if (!FetchAllRows(impl_->dbc.get(), u"PRAGMA journal_mode", mode) || mode.size() != 1 || mode[0].size() != 1 ||
      kiv::text::ToLower(mode[0][0]) != u"wal")
    return false;
  return RunStatement(impl_->dbc.get(), u"PRAGMA synchronous = NORMAL");
}

void CKivOdbc::AllowRewriteOf(std::u16string_view table) {
  if (impl_->csv) impl_->csv->AllowRewrite(table);
}

std::int32_t CKivOdbc::Disconnect() {
  KIVDB_TRACE_START(u"CKivOdbc::Disconnect", u"%s", u"");
  if (impl_->connected) {
    // An open transaction left behind would keep the database locked for later connections.
    if (!impl_->autoCommit || impl_->csv) SQLEndTran(SQL_HANDLE_DBC, impl_->dbc.get(), SQL_ROLLBACK);
    impl_->prepared.clear();
    impl_->sqlite.Release();
    SQLDisconnect(impl_->dbc.get());
    impl_->csv.reset();
    impl_->connected = false;
    impl_->autoCommit = true;
  }
  KIVDB_TRACE_END(u"%d", kOdbcOk);
  return kOdbcOk;
}

std::int32_t CKivOdbc::AutoCommit(bool on) {
  KIVDB_TRACE_START(u"CKivOdbc::AutoCommit", u"%d", on ? 1 : 0);
  std::int32_t rc = SQL_SUCCESS;
  if (impl_->dbc) {
    if (impl_->csv) {
      if (on && !impl_->autoCommit && !impl_->EndCsvUnit(true)) rc = SQL_ERROR;
    } else {
      rc = SQLSetConnectAttr(impl_->dbc.get(), SQL_ATTR_AUTOCOMMIT,
                             reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER);
    }
    if (Succeeded(static_cast<SQLRETURN>(rc))) impl_->autoCommit = on;
  }
  KIVDB_TRACE_END(u"%d", rc);
  return rc;
}

std::int32_t CKivOdbc::Commit(bool commit) {
  KIVDB_TRACE_START(u"CKivOdbc::Commit", u"%d", commit ? 1 : 0);
  std::int32_t rc = SQL_SUCCESS;
  if (impl_->dbc) {
    if (impl_->csv)
      rc = impl_->EndCsvUnit(commit) ? SQL_SUCCESS : SQL_ERROR;
    else
      rc = SQLEndTran(SQL_HANDLE_DBC, impl_->dbc.get(), commit ? SQL_COMMIT : SQL_ROLLBACK);
  }
  KIVDB_TRACE_END(u"%d", rc);
  return rc;
}

std::int32_t CKivOdbc::Select(std::u16string_view query, std::u16string& result) {
  return Select(SqlStatement{std::u16string(query), {}}, result);
}

std::int32_t CKivOdbc::Select(const SqlStatement& query, std::u16string& result, std::size_t maxChars) {
  KIVDB_TRACE_START(u"CKivOdbc::Select", u"%s", query.text.c_str());
  impl_->errMsg.clear();
  result.clear();
  OdbcHandle stmt;
  if (!impl_->connected || !stmt.Allocate(SQL_HANDLE_STMT, impl_->dbc.get())) {
    KIVDB_TRACE_END(u"%d", kOdbcNoStmt);
    return kOdbcNoStmt;
  }
  KIVDB_TRACE_PRINT(u" : hStmt=0x%08x", HandleBits(stmt.get()));
  const SqliteGuard::Judging judging(impl_->sqlite, query.scope);
  // Rows that add nothing to the text (every value empty) are bounded too.
  const std::size_t maxRows = maxChars;
  if (maxRows != kWholeSelection)
    SQLSetStmtAttr(stmt.get(), SQL_ATTR_MAX_ROWS, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(maxRows + 1)), 0);
  std::vector<SQLLEN> paramIndicators;
  SQLRETURN rc = SQL_SUCCESS;
  if (query.params.empty()) {
    rc = SQLExecDirectW(stmt.get(), Wide(query.text.c_str()), SQL_NTS);
  } else {
    rc = SQLPrepareW(stmt.get(), Wide(query.text.c_str()), SQL_NTS);
    if (rc == SQL_SUCCESS) rc = BindTextParams(stmt.get(), TextViews(query.params), paramIndicators);
    if (Succeeded(rc)) rc = SQLExecute(stmt.get());
  }
  if (rc != SQL_SUCCESS) {
    impl_->SetSQLErrMsg(stmt.get());
    KIVDB_TRACE_END(u"%d", kOdbcExec);
    return kOdbcExec;
  }
  SQLSMALLINT columns = 0;
  SQLNumResultCols(stmt.get(), &columns);
  // Every column gets its own buffer, however many the query returns.
  std::vector<std::array<char16_t, kColumnBufferBytes / sizeof(char16_t)>> buffers(columns > 0 ? columns : 0);
  std::vector<SQLLEN> indicators(buffers.size());
  for (std::size_t c = 0; c < buffers.size(); ++c)
    SQLBindCol(stmt.get(), static_cast<SQLUSMALLINT>(c + 1), SQL_C_WCHAR, Wide(buffers[c].data()), kColumnBufferBytes,
               &indicators[c]);
  std::u16string row;
  for (std::size_t rows = 0; rows <= maxRows; ++rows) {
    buffers.assign(buffers.size(), {});
    const SQLRETURN fetched = SQLFetch(stmt.get());
    if (!Succeeded(fetched)) break;
    row.clear();
    for (std::size_t c = 0; c < buffers.size(); ++c) {
      if (c > 0) row += u'\t';
      if (indicators[c] == SQL_NULL_DATA) continue;
      // The indicator counts bytes; a driver that cannot tell the total gives the whole buffer.
      std::size_t length = kMaxValueChars;
      if (indicators[c] >= 0) length = std::min<std::size_t>(static_cast<std::size_t>(indicators[c]) / 2, kMaxValueChars);
      const std::u16string_view value(buffers[c].data(), length);
      row.append(value.substr(0, value.find(u'\0')));
    }
    if (result.size() + row.size() > maxChars) {
      if (result.empty()) result = row.substr(0, maxChars);
      break;
    }
    result += row;
  }
  KIVDB_TRACE_PRINT(u" : csRet=%s", result.c_str());
  KIVDB_TRACE_END(u"%d", kOdbcOk);
  return kOdbcOk;
}

std::int32_t CKivOdbc::ExecDirect(const SqlStatement& statement, std::u16string& result) {
  return ExecDirect(statement.text, TextViews(statement.params), statement.scope, result);
}

std::int32_t CKivOdbc::ExecDirect(std::u16string_view text, std::span<const std::u16string_view> params,
                                  StatementScope scope, std::u16string& result) {
  KIVDB_TRACE_START(u"CKivOdbc::ExecDirect", u"%s", std::u16string(text).c_str());
  impl_->errMsg.clear();
  result.clear();
  if (!impl_->connected) {
    KIVDB_TRACE_END(u"%d", kOdbcNoStmt);
    return kOdbcNoStmt;
  }
  const SqliteGuard::Judging judging(impl_->sqlite, scope);
  OdbcHandle failed;
  ParamBuffers* buffers = nullptr;
  // Only a statement with values takes the kept form: the driver would run a query without any
  // only as its rows are fetched when its step mode is on.
  const bool sqlite = impl_->target.kind != SourceKind::Odbc;
  const SQLHSTMT stmt = impl_->Prepared(text, scope, sqlite && !params.empty(), failed, buffers);
  SQLRETURN rc = SQL_ERROR;
  if (stmt == SQL_NULL_HANDLE && !failed) {
    KIVDB_TRACE_END(u"%d", kOdbcNoStmt);
    return kOdbcNoStmt;
  }
  if (stmt != SQL_NULL_HANDLE) {
    KIVDB_TRACE_PRINT(u" : hStmt=0x%08x", HandleBits(stmt));
    // A kept statement on an SQLite file keeps its values' buffers bound. PostgreSQL's driver
    // is told each value's own length.
    std::vector<SQLLEN> indicators;
    if (sqlite) {
      rc = buffers->Bind(stmt, params);
    } else {
      SQLFreeStmt(stmt, SQL_RESET_PARAMS);
      rc = BindTextParams(stmt, params, indicators);
    }
    if (Succeeded(rc)) rc = SQLExecute(stmt);
  }
  // A notice of the data source (success with information) is no failure: the statement ran,
  // and answering with an error would make the terminal send its row again. No row touched by
  // an UPDATE or DELETE is success too.
  bool ok = Succeeded(rc) || rc == SQL_NO_DATA;
  if (!ok) {
    impl_->SetSQLErrMsg(stmt != SQL_NULL_HANDLE ? stmt : failed.get());
    impl_->prepared.erase(std::u16string(text));
  }
  if (impl_->csv && impl_->autoCommit) {
    if (!impl_->EndCsvUnit(ok) && ok) {
      ok = false;
      rc = SQL_ERROR;
      impl_->errMsg = u"SQLSTATE: HY000\n\tNative Error Code: 0\n\tThe CSV file could not be written \n";
    }
  }
  if (!ok) {
    char text8[48];
    std::snprintf(text8, sizeof text8, "\tSQLExecDirect Err(%d)", static_cast<int>(rc));
    result = Ascii(text8);
    KIVDB_TRACE_PRINT(u" : csRet=%s", result.c_str());
    KIVDB_TRACE_END(u"%d", kOdbcExec);
    return kOdbcExec;
  }
  KIVDB_TRACE_PRINT(u" : csRet=%s", result.c_str());
  KIVDB_TRACE_END(u"%d", kOdbcOk);
  return kOdbcOk;
}

std::u16string CKivOdbc::Refused() const { return impl_->sqlite.Refused(); }

void CKivOdbc::ResetSession() {
  if (!impl_->connected || !impl_->postgres) return;
  KIVDB_TRACE_START(u"CKivOdbc::ResetSession", u"%s", u"");
  // The driver's own prepared statements go with the session.
  impl_->prepared.clear();
  // DISCARD ALL cannot run inside a transaction block, which the driver opens before the first
  // statement while auto-commit is off.
  const bool manual = !impl_->autoCommit;
  SQLHDBC dbc = impl_->dbc.get();
  if (manual) SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
  bool reset = RunStatement(dbc, u"DISCARD ALL");
  if (reset && !impl_->driverSettings.text.empty())
    reset = RunStatement(dbc, impl_->driverSettings.text, impl_->driverSettings.params);
  if (manual &&
      !Succeeded(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), SQL_IS_UINTEGER)))
    reset = false;
  // A session that kept what the last unit set must serve nobody.
  if (!reset) impl_->lost = true;
  KIVDB_TRACE_END(u"%d", reset ? 1 : 0);
}

std::int32_t CKivOdbc::GetSQLErrMsg(std::u16string& out) const {
  out = impl_->errMsg;
  return static_cast<std::int32_t>(out.size());
}

}  // namespace kiv::db
