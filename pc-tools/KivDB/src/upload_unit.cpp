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

UploadUnit::UploadUnit(UploadPlan plan) : plan_(std::move(plan)) {
  if (plan_.kind != UploadPlan::Kind::Exec || !plan_.joinInserts) return;
  // Filled here, on the thread that hands the unit over, while the writer runs earlier units.
  filled_.reserve(plan_.records.size());
  for (const std::u16string& record : plan_.records) {
    SqlStatement statement;
    if (GetSqlString(statement, plan_.statement, record, 0) != kFillOk) break;
    filled_.push_back(std::move(statement));
  }
}

bool UploadUnit::RunJoined(CKivOdbc& odbc) {
  // Old SQLite builds bind at most 999 values in one statement.
  constexpr std::size_t kMaxValues = 999;
  constexpr std::size_t kMaxRows = 256;
  const auto holdsPlaceholder = [](const std::u16string& v) {
    return v.find(kUpdateNumberPlaceholder) != std::u16string::npos;
  };
  // Runs rows [begin, end) of one text as few statements. A statement that fails changed
  // nothing: its rows run again one by one to find the failing record and count those before.
  const auto runRows = [&](std::size_t begin, std::size_t end, std::size_t tuple) {
    const std::size_t perRow = std::max<std::size_t>(1, filled_[begin].params.size());
    const std::size_t chunk = tuple == std::u16string::npos ? 1 : std::min(kMaxRows, std::max<std::size_t>(1, kMaxValues / perRow));
    for (std::size_t first = begin; first < end; first += chunk) {
      const std::size_t count = std::min(chunk, end - first);
      if (count > 1) {
        std::u16string result;
        SqlStatement joined = JoinedInsert(filled_, first, count, tuple);
        const bool ran = odbc.ExecDirect(joined, result) == kOdbcOk;
        // The rows take their values back: for the one-by-one run, or a run of the unit again.
        std::size_t at = 0;
        for (std::size_t r = first; r < first + count; ++r)
          for (std::u16string& value : filled_[r].params) value = std::move(joined.params[at++]);
        if (ran) {
          ok_ += static_cast<std::int32_t>(count);
          continue;
        }
      }
      for (std::size_t r = first; r < first + count; ++r) {
        if (!Exec(odbc, filled_[r])) return false;
        ++ok_;
      }
    }
    return true;
  };
  for (std::size_t begin = 0; begin < filled_.size();) {
    const std::u16string& text = filled_[begin].text;
    // A value holding the update placeholder takes a number of its own: that row runs alone.
    const auto alone = [&](const SqlStatement& s) {
      return holdsPlaceholder(s.text) || std::any_of(s.params.begin(), s.params.end(), holdsPlaceholder);
    };
    std::size_t end = begin + 1;
    const bool single = alone(filled_[begin]);
    if (!single) {
      while (end < filled_.size() && filled_[end].text == text && !alone(filled_[end])) ++end;
    }
    if (!runRows(begin, end, single ? std::u16string::npos : PlainInsertTuple(text))) return false;
    begin = end;
  }
  // A record that could not be filled ends the unit, with its log line.
  if (filled_.size() < plan_.records.size()) return RunRecord(odbc, plan_.records[filled_.size()]);
  return true;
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
