// The data server's only door to databases: one ODBC environment and connection for the life
// of a started server, connected request by request to the data source a connection string
// names (mapped to a real target by the data-source map).
#pragma once

#include <cstdint>
#include <memory>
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

// A filled statement: SQL text whose quoted values stand as '?' markers, and those values in
// order. Values never become part of the SQL text.
struct SqlStatement {
  std::u16string text;
  std::vector<std::u16string> params;
};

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
  std::int32_t Select(std::u16string_view query, std::u16string& result);
  // Runs the statement with its values bound as text parameters; "$UPDATE_NUMBER" is replaced
  // in the text and in every value by one number. Only plain success (or no row touched)
  // counts; otherwise result is "\tSQLExecDirect Err(<code>)" and kOdbcExec.
  std::int32_t ExecDirect(const SqlStatement& statement, std::u16string& result);
  // Diagnostics of the last failed statement: per record "SQLSTATE: ...\n", "\tNative Error
  // Code: ...\n", "\t<message> \n", passwords masked. Returns the length.
  std::int32_t GetSQLErrMsg(std::u16string& out) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kiv::db
