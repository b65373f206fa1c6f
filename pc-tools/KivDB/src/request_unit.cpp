#include "request_unit.h"

#include <algorithm>

#include "common/lang.h"
#include "insert_batch.h"
#include "kivdb/sql_template.h"
#include "kivdb/update_number.h"

namespace kiv::db {

RequestUnit::RequestUnit(std::vector<RequestStep> steps, Done done) : steps_(std::move(steps)), done_(std::move(done)) {
  // A statement or value holding the update placeholder takes a number of its own: it runs alone.
  const auto stamped = [](std::u16string_view text) {
    return text.find(kUpdateNumberPlaceholder) != std::u16string_view::npos;
  };
  if (steps_.size() != 1 || steps_.front().kind != RequestStep::Kind::Exec) return;
  const SqlStatement& statement = steps_.front().statement;
  joinable_ = !stamped(statement.text) && std::none_of(statement.params.begin(), statement.params.end(), stamped) &&
              PlainInsertTuple(statement.text) != std::u16string_view::npos;
}

bool RequestUnit::Run(CKivOdbc& odbc) {
  result_.clear();
  lines_.Clear();
  for (const RequestStep& step : steps_) {
    std::u16string result;
    switch (step.kind) {
      case RequestStep::Kind::Select: {
        const std::int32_t r = odbc.Select(step.statement.text, result_);
        if (r == kOdbcOk) break;
        std::u16string error;
        odbc.GetSQLErrMsg(error);
        lines_.AddLog(u"m_odbc.Select( %s)=%d:%s\n", step.statement.text.c_str(), r, result_.c_str());
        lines_.AddLog(u"%s\n", error.c_str());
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
        lines_.AddLog(u"m_odbc.ExecDirect( %s)=%d:%s\n", StatementText(step.statement).c_str(), r, result.c_str());
        odbc.GetSQLErrMsg(result_);
        lines_.AddLog(u"%s\n", result_.c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace kiv::db
