#include "upload_unit.h"

#include <algorithm>

#include "common/lang.h"
#include "insert_batch.h"
#include "kivdb/sql_template.h"
#include "kivdb/update_number.h"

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
  if (plan_.kind == UploadPlan::Kind::Exec && plan_.joinInserts) return RunJoined(odbc);
  for (const std::u16string& record : plan_.records) {
    if (!RunRecord(odbc, record)) return false;
  }
  return true;
}

bool UploadUnit::Exec(CKivOdbc& odbc, const SqlStatement& statement) {
  std::u16string result;
  const std::int32_t rc = odbc.ExecDirect(statement, result);
  if (rc == kOdbcOk) return true;
  std::u16string error;
  odbc.GetSQLErrMsg(error);
  lines_.AddLog(u"m_odbc.ExecDirect( %s)=%d:%s\n", StatementText(statement).c_str(), rc, result.c_str());
  lines_.AddLog(u"%s\n", error.c_str());
  code_ = rc;
  return false;
}

bool UploadUnit::RunJoined(CKivOdbc& odbc) {
  // Old SQLite builds bind at most 999 values in one statement.
  constexpr std::size_t kMaxValues = 999;
  constexpr std::size_t kMaxRows = 256;
  std::vector<SqlStatement> pending;
  std::size_t tuple = std::u16string::npos;
  // Runs the pending rows as few statements; a statement that fails changed nothing, and its
  // rows run again one by one to find the failing record and count those before it.
  const auto flush = [&]() {
    const std::size_t perRow = std::max<std::size_t>(1, pending.empty() ? 1 : pending.front().params.size());
    const std::size_t chunk = std::min(kMaxRows, std::max<std::size_t>(1, kMaxValues / perRow));
    for (std::size_t first = 0; first < pending.size(); first += chunk) {
      const std::size_t count = std::min(chunk, pending.size() - first);
      std::u16string result;
      if (count > 1 && odbc.ExecDirect(JoinedInsert(pending, first, count, tuple), result) == kOdbcOk) {
        ok_ += static_cast<std::int32_t>(count);
        continue;
      }
      for (std::size_t r = first; r < first + count; ++r) {
        if (!Exec(odbc, pending[r])) return false;
        ++ok_;
      }
    }
    pending.clear();
    return true;
  };
  for (const std::u16string& record : plan_.records) {
    SqlStatement statement;
    if (GetSqlString(statement, plan_.statement, record, 0) != kFillOk) {
      if (!flush()) return false;
      return RunRecord(odbc, record);  // logs the fill's failure
    }
    // A value holding the update placeholder takes a number of its own: that row runs alone.
    const auto holdsPlaceholder = [](const std::u16string& v) {
      return v.find(kUpdateNumberPlaceholder) != std::u16string::npos;
    };
    const bool stamped = holdsPlaceholder(statement.text) ||
                         std::any_of(statement.params.begin(), statement.params.end(), holdsPlaceholder);
    if (!pending.empty() && statement.text != pending.front().text && !flush()) return false;
    if (pending.empty()) tuple = stamped ? std::u16string::npos : PlainInsertTuple(statement.text);
    if (stamped || tuple == std::u16string::npos) {
      if (!flush() || !Exec(odbc, statement)) return false;
      ++ok_;
      continue;
    }
    pending.push_back(std::move(statement));
  }
  return flush();
}

bool UploadUnit::RunRecord(CKivOdbc& odbc, const std::u16string& record) {
  const auto fill = [&](const std::u16string& source, SqlStatement& out) {
    const std::int32_t rc = GetSqlString(out, source, record, 0);
    if (rc != kFillOk) lines_.AddLog(u"GetSqlString( %s, %s)=%d\n", source.c_str(), record.c_str(), rc);
    return rc == kFillOk;
  };
  const auto exec = [&](const SqlStatement& statement) { return Exec(odbc, statement); };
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
