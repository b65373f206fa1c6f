#include "kivdb/kiv_odbc.h"

namespace kiv::db {

// Placeholder until the ODBC layer lands: every connection fails.
struct CKivOdbc::Impl {
  SourceMap map;
};

CKivOdbc::CKivOdbc() : impl_(new Impl) {}
CKivOdbc::~CKivOdbc() { delete impl_; }
void CKivOdbc::SetSourceMap(SourceMap map) { impl_->map = std::move(map); }
const SourceMap& CKivOdbc::GetSourceMap() const { return impl_->map; }
std::int32_t CKivOdbc::Init() { return kOdbcOk; }
std::int32_t CKivOdbc::Exit() { return kOdbcOk; }
std::int32_t CKivOdbc::Connect(std::u16string_view) { return kOdbcConnect; }
std::int32_t CKivOdbc::Disconnect() { return kOdbcOk; }
std::int32_t CKivOdbc::AutoCommit(bool) { return 0; }
std::int32_t CKivOdbc::Commit(bool) { return 0; }
std::int32_t CKivOdbc::Select(std::u16string_view, std::u16string& result) {
  result.clear();
  return kOdbcNoStmt;
}
std::int32_t CKivOdbc::ExecDirect(const SqlStatement&, std::u16string& result) {
  result.clear();
  return kOdbcNoStmt;
}
std::int32_t CKivOdbc::GetSQLErrMsg(std::u16string& out) const {
  out.clear();
  return 0;
}

std::int32_t LoadSourceMap(const std::u16string& kivDbIniPath, SourceMap& out) {
  out.iniPath = kivDbIniPath;
  return 0;
}

}  // namespace kiv::db
