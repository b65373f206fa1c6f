#include "request_unit.h"

#include "common/lang.h"
#include "insert_batch.h"
#include "kivdb/sql_template.h"

namespace kiv::db {
namespace {

// A statement the data source's own judge refused as it compiled it: logged as the policy's
// refusals are, and answered alike.
bool LogIfRefused(CKivOdbc& odbc, const RequestStep& step, RequestLog& lines) {
  const std::u16string refused = odbc.Refused();
  if (refused.empty()) return false;
  lines.AddLog(u"Refused statement( %s): %s\n", step.requestText.c_str(), refused.c_str());
  return true;
}

}  // namespace

RequestUnit::RequestUnit(std::vector<RequestStep> steps, Done done) : steps_(std::move(steps)), done_(std::move(done)) {
  for (const RequestStep& step : steps_) alone_ = alone_ || step.statement.scope == StatementScope::Widened;
  if (steps_.size() != 1 || steps_.front().kind != RequestStep::Kind::Exec) return;
  const SqlStatement& statement = steps_.front().statement;
  joinable_ = statement.scope == StatementScope::Rows && PlainInsertTuple(statement.text) != std::u16string_view::npos;
}

bool RequestUnit::Run(CKivOdbc& odbc) {
  result_.clear();
  lines_.Clear();
  for (const RequestStep& step : steps_) {
    std::u16string result;
    switch (step.kind) {
      case RequestStep::Kind::Select: {
        const std::int32_t r = odbc.Select(step.statement, result_, step.maxChars);
        if (r == kOdbcOk) break;
        if (!LogIfRefused(odbc, step, lines_)) {
          std::u16string error;
          odbc.GetSQLErrMsg(error);
          lines_.AddLog(u"m_odbc.Select( %s)=%d:%s\n", step.requestText.c_str(), r, result_.c_str());
          lines_.AddLog(u"%s\n", error.c_str());
        }
        result_.clear();
        return false;
      }
      case RequestStep::Kind::TableDelete: {
        odbc.AllowRewriteOf(step.table);
        if (odbc.ExecDirect(step.statement, result) == kOdbcOk) break;
        lines_.AddLog(u"ExcelDeleteRecord( %s, %s)=%d\n", step.connectionString.c_str(), step.requestText.c_str(),
                      step.failure);
        result_ = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(step.failure);
        lines_.AddLog(u"%s\n", result_.c_str());
        return false;
      }
      case RequestStep::Kind::Exec: {
        const std::int32_t r = odbc.ExecDirect(step.statement, result);
        if (r == kOdbcOk) break;
        if (LogIfRefused(odbc, step, lines_)) {
          result_ = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kOdbcExec);
          return false;
        }
        lines_.AddLog(u"m_odbc.ExecDirect( %s)=%d:%s\n", step.requestText.c_str(), r, result.c_str());
        odbc.GetSQLErrMsg(result_);
        lines_.AddLog(u"%s\n", result_.c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace kiv::db
