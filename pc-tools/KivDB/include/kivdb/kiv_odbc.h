// The data server's only door to databases: one ODBC environment and connection for the life
// of a started server, connected request by request to the data source a connection string
// names (mapped to a real target by the data-source map).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kivdb/source_map.h"

namespace kiv::db {

// Result codes, also message numbers of KivMsgDM.ini.
inline constexpr std::int32_t kOdbcOk = 0;
inline constexpr std::int32_t kOdbcNoEnv = 8101;
inline constexpr std::int32_t kOdbcNoDbc = 8102;
inline constexpr std::int32_t kOdbcConnect = 8103;
inline constexpr std::int32_t kOdbcNoStmt = 8104;
inline constexpr std::int32_t kOdbcExec = 8105;

// Whose statement it is, which decides what it may do where the data source judges it as it is
// compiled (SQLite's authorizer): a terminal's may read and write rows with the functions of the
// allow-list; one of a kind KivDB.ini widens ([SQL] ALLOW) may do what its kind does, calling
// listed functions only; the server's own (its record of stored pairs) anything.
enum class StatementScope { Rows, Widened, Own };

// A statement as it runs: SQL text whose quoted values stand as '?' markers, and those values in
// order. Values never become part of the SQL text. The text is final when it reaches the
// wrapper (names in the target's form, update numbers filled in: statement_plan.h), which runs
// it as it stands.
struct SqlStatement {
  std::u16string text;
  std::vector<std::u16string> params;
  StatementScope scope = StatementScope::Rows;
};

// No bound on a selection's text.
inline constexpr std::size_t kWholeSelection = static_cast<std::size_t>(-1);

class CKivOdbc {
 public:
  CKivOdbc();
  virtual ~CKivOdbc();
  CKivOdbc(const CKivOdbc&) = delete;
  CKivOdbc& operator=(const CKivOdbc&) = delete;

  // The map that turns connection strings into real targets; read from KivDB.ini at start.
  void SetSourceMap(SourceMap map);
  const SourceMap& GetSourceMap() const;

  std::int32_t Init();
  std::int32_t Exit();
  // Connects to what the map makes of the connection string (kOdbcConnect when it maps to
  // nothing or the driver refuses), with auto-commit on.
  std::int32_t Connect(std::u16string_view connectionString);
  // The same for a target already resolved (a writer that keeps its connection).
  std::int32_t ConnectTarget(const SourceTarget& target);
  bool Connected() const;
  // The target of the open connection.
  const SourceTarget& Target() const;
  // True when the connection cannot be used any more (the driver says it is dead, or the last
  // failure was a connection failure): it must be dropped and opened anew.
  bool ConnectionLost() const;
  // A text folder whose files changed on disk since they were loaded (or since this server
  // last wrote them) is loaded again. False when the reload failed (the connection is closed).
  bool RefreshTextFolder();
  // A whole-table delete on a text folder may empty a read-only file (its attribute is
  // cleared when the unit is written back), as a user's delete of the records would.
  void AllowRewriteOf(std::u16string_view table);
  // On a book in write-ahead-log mode: commits stop syncing the log, for a caller that syncs
  // it itself before it counts a commit as stored. False (nothing changed) on anything else.
  bool LeaveLogSyncToCaller();
  // Rolls back a unit of work left open, then disconnects. Always kOdbcOk.
  std::int32_t Disconnect();
  // The ODBC return code (0 without a connection handle). On a text folder, switching it back
  // on ends the open unit as Commit(true) does.
  std::int32_t AutoCommit(bool on);
  // The ODBC return code (0 without a connection handle); a text folder's files are written
  // here, and a file that cannot be written rolls the unit back (SQL_ERROR).
  std::int32_t Commit(bool commit);
  // Rows as one text: values TAB-joined, rows touching, NULL empty, each value cut at 255
  // characters; every column of the result is returned. Success with information is failure.
  // At most `maxChars` characters, of whole rows (a first row longer than that is cut): fetching
  // stops there, so a query of millions of rows costs no more than the reply it makes.
  std::int32_t Select(const SqlStatement& query, std::u16string& result, std::size_t maxChars = kWholeSelection);
  // The same for a terminal's query without values.
  std::int32_t Select(std::u16string_view query, std::u16string& result);
  // Runs the statement as it stands, its values bound as text parameters. Success, success with
  // information (a notice of the data source: the statement ran) and no row touched count;
  // otherwise result is "\tSQLExecDirect Err(<code>)" and kOdbcExec. Statements of the same
  // text are prepared once per connection.
  std::int32_t ExecDirect(const SqlStatement& statement, std::u16string& result);
  // The same for a statement held as views (rows run together): neither text nor values copied.
  std::int32_t ExecDirect(std::u16string_view text, std::span<const std::u16string_view> params,
                          StatementScope scope, std::u16string& result);
  // What the data source's own judge refused in the last statement ("function load_extension"),
  // empty when it refused nothing (the statement failed for another reason, or ran).
  std::u16string Refused() const;
  // Between two units of work: on PostgreSQL the session is reset (DISCARD ALL), so nothing a
  // statement set survives into the next unit, and the settings the driver made at connect are
  // made again. A session that cannot be reset counts as a lost connection. Nothing elsewhere.
  void ResetSession();
  // Diagnostics of the last failed statement: per record "SQLSTATE: ...\n", "\tNative Error
  // Code: ...\n", "\t<message> \n", passwords masked. Returns the length.
  std::int32_t GetSQLErrMsg(std::u16string& out) const;

 private:
  std::int32_t ConnectResolved(const SourceTarget& target);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kiv::db
