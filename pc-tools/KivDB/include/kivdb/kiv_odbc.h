// The data server's only door to databases: one ODBC environment and connection for the life
// of a started server, connected request by request to the data source a connection string
// names (mapped to a real target by the data-source map).
#pragma once

#include <cstdint>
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
  std::int32_t Connect(std::u16string_view connectionString);
  std::int32_t Disconnect();
  std::int32_t AutoCommit(bool on);
  std::int32_t Commit(bool commit);
  std::int32_t Select(std::u16string_view query, std::u16string& result);
  std::int32_t ExecDirect(const SqlStatement& statement, std::u16string& result);
  std::int32_t GetSQLErrMsg(std::u16string& out) const;

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace kiv::db
