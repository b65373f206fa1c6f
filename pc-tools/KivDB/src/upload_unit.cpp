#include "upload_unit.h"

#include "common/lang.h"
#include "kivdb/sql_template.h"

namespace kiv::db {
bool UploadUnit::Fail(std::int32_t code) {
  code_ = code;
  return false;
}

bool UploadUnit::Run(CKivOdbc& odbc) {
  ok_ = 0;
  code_ = 0;
  lines_.Clear();
  std::u16string result;
  if (plan_.tableDelete) {
    odbc.AllowRewriteOf(plan_.tableDelete->table);
    if (odbc.ExecDirect(plan_.tableDelete->statement, result) != kOdbcOk) {
      lines_.AddLog(u"ExcelDeleteRecord( %s, %s)=%d\n", plan_.connectionString.c_str(), plan_.deleteText.c_str(),
                    plan_.tableDelete->failure);
      lines_.AddLog(u"%s\n", kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(plan_.tableDelete->failure).c_str());
      return Fail(plan_.tableDelete->failure);
    }
  }
  for (const std::u16string& record : plan_.records) {
    if (!RunRecord(odbc, record)) return false;
  }
  return true;
}

bool UploadUnit::RunRecord(CKivOdbc& odbc, const std::u16string& record) {
  std::u16string result;
  const auto fill = [&](const std::u16string& source, SqlStatement& out) {
    const std::int32_t rc = GetSqlString(out, source, record, 0);
    if (rc != kFillOk) lines_.AddLog(u"GetSqlString( %s, %s)=%d\n", source.c_str(), record.c_str(), rc);
    return rc == kFillOk;
  };
  const auto exec = [&](const SqlStatement& statement) {
    const std::int32_t rc = odbc.ExecDirect(statement, result);
    if (rc == kOdbcOk) return true;
    std::u16string error;
    odbc.GetSQLErrMsg(error);
    lines_.AddLog(u"m_odbc.ExecDirect( %s)=%d:%s\n", StatementText(statement).c_str(), rc, result.c_str());
    lines_.AddLog(u"%s\n", error.c_str());
    code_ = rc;
    return false;
  };
  const std::u16string* chosen = &plan_.statement;
  if (plan_.kind == UploadPlan::Kind::SelectExec) {
    SqlStatement query;
    if (!fill(plan_.statement, query)) return Fail(kOdbcExec);
    std::u16string rows;
    const bool ran = odbc.Select(query, rows) == kOdbcOk;
    // The choice rests on whether the query could run, not on the rows it found.
    chosen = ran ? &plan_.onSuccess : &plan_.onFailure;
    if (chosen->empty()) return true;
  }
  SqlStatement statement;
  if (!fill(*chosen, statement)) return Fail(kOdbcExec);
  if (!exec(statement)) return false;
  ++ok_;
  return true;
}

void UploadUnit::Finish(const UnitEnd& end) {
  if (end.committed) {
    code_ = 0;
  } else if (end.code != 0) {
    // The statements ran but were not stored: nothing of them counts.
    code_ = end.code;
    ok_ = 0;
    if (!end.error.empty()) lines_.AddLog(u"%s\n", end.error.c_str());
  }
  done_.set_value();
}

std::int32_t UploadUnit::Wait() {
  done_.get_future().wait();
  return code_;
}

}  // namespace kiv::db
