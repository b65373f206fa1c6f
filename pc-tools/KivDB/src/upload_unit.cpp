#include "upload_unit.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include "common/lang.h"
#include "insert_batch.h"
#include "kivdb/sql_template.h"
#include "statement_plan.h"

namespace kiv::db {
namespace {

// Rows filled without pasted values all view the template's own text.
bool SameText(std::u16string_view a, std::u16string_view b) {
  return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

}  // namespace

UploadUnit::UploadUnit(UploadPlan plan, const StatementPlanner& planner)
    : plan_(std::move(plan)),
      statement_(planner.Template(plan_.statement)),
      onSuccess_(planner.Template(plan_.onSuccess)),
      onFailure_(planner.Template(plan_.onFailure)) {
  const bool selectExec = plan_.kind == UploadPlan::Kind::SelectExec;
  planned_.reserve(plan_.records.size() * PerRecord());
  values_.reserve(plan_.records.size() * std::max(statement_.Markers(), onSuccess_.Markers()));
  for (std::size_t r = 0; r < plan_.records.size(); ++r) {
    const std::u16string_view record = plan_.records[r];
    const std::size_t first = planned_.size();
    bool judged = true;
    if (selectExec) {
      // A query takes no update number; the chosen template does.
      const std::array<std::pair<const SqlTemplate*, bool>, 3> forms{
          {{&statement_, false}, {&onSuccess_, true}, {&onFailure_, true}}};
      for (const auto& [form, stamp] : forms) judged = judged && PlanOne(*form, record, stamp, planner, planned_.emplace_back());
    } else {
      judged = PlanOne(statement_, record, true, planner, planned_.emplace_back());
      // A record the template cannot take ends the unit there.
      if (judged && planned_.back().fill != kFillOk) {
        stopFill_ = planned_.back().fill;
        judged = false;
      }
    }
    if (!judged) {
      planned_.resize(first);
      break;
    }
  }
}

bool UploadUnit::PlanOne(const SqlTemplate& form, std::u16string_view record, bool stamp,
                         const StatementPlanner& planner, Planned& out) {
  out.firstValue = values_.size();
  out.fill = form.FillViews(record, 0, out.text, values_, store_);
  if (out.fill == kFillNoValue) {
    // GetSqlString leaves the statement empty: the data source answers that itself.
    out.fill = kFillOk;
    out.text = {};
  }
  out.values = values_.size() - out.firstValue;
  if (out.fill != kFillOk) {
    values_.resize(out.firstValue);
    out.values = 0;
    return true;
  }
  // A statement that holds the placeholder takes a number of its own.
  SqlStatement stamped{std::u16string(out.text), {}, StatementScope::Rows};
  if (stamp) {
    const auto values = ValuesOf(out);
    stamped.params.assign(values.begin(), values.end());
    if (StampUpdateNumber(stamped)) {
      out.text = store_.emplace_back(std::move(stamped.text));
      values_.resize(out.firstValue);
      for (std::u16string& value : stamped.params) values_.push_back(store_.emplace_back(std::move(value)));
    }
  }
  // The same text as the record before is judged once (rows of the template's own text all view
  // it). `out` is the last one planned.
  if (const std::size_t index = planned_.size() - 1; index >= PerRecord()) {
    const Planned& before = planned_[index - PerRecord()];
    if (before.fill == kFillOk && SameText(before.text, out.text)) {
      out.scope = before.scope;
      return true;
    }
  }
  const Verdict verdict = planner.Judge(out.text);
  out.scope = verdict.scope;
  alone_ = alone_ || verdict.scope == StatementScope::Widened;
  if (!verdict.allowed) refusal_ = verdict.why;
  return verdict.allowed;
}

bool UploadUnit::Fail(std::int32_t code) {
  code_ = code;
  return false;
}

bool UploadUnit::Run(CKivOdbc& odbc) {
  ok_ = 0;
  code_ = 0;
  lines_.Clear();
  if (plan_.applied) {
    bool found = false;
    std::int32_t stored = 0;
    if (!LookUpApplied(odbc, *plan_.applied, found, stored)) return FailRecord(odbc, u"look-up");
    if (found) {
      // Stored by an earlier run whose result never reached the terminal: reported, not applied again.
      ok_ = stored;
      lines_.AddLog(u"Stored before( %s): %d records, reported from the record of stored pairs\n",
                    plan_.applied->name.c_str(), stored);
      return true;
    }
  }
  if (!RunRecords(odbc)) return false;
  if (plan_.applied && !RecordApplied(odbc, *plan_.applied, ok_)) return FailRecord(odbc, u"record");
  return true;
}

bool UploadUnit::FailRecord(CKivOdbc& odbc, const char16_t* step) {
  std::u16string error;
  odbc.GetSQLErrMsg(error);
  lines_.AddLog(u"kiv$applied %s( %s)=%d\n", step, plan_.applied->name.c_str(), kOdbcExec);
  lines_.AddLog(u"%s\n", error.c_str());
  ok_ = 0;
  return Fail(kOdbcExec);
}

bool UploadUnit::RunRecords(CKivOdbc& odbc) {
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
  const std::size_t planned = planned_.size() / PerRecord();
  if (plan_.kind == UploadPlan::Kind::Exec && plan_.joinInserts) {
    if (!RunJoined(odbc)) return false;
  } else {
    for (std::size_t r = 0; r < planned; ++r)
      if (!RunRecord(odbc, r)) return false;
  }
  return planned == plan_.records.size() || FailPlanned(planned);
}

bool UploadUnit::FailPlanned(std::size_t r) {
  const std::u16string record(plan_.records[r]);
  if (!refusal_.empty()) {
    lines_.AddLog(u"Refused statement( %s, %s): %s\n", plan_.statement.c_str(), record.c_str(), refusal_.c_str());
  } else {
    lines_.AddLog(u"GetSqlString( %s, %s)=%d\n", plan_.statement.c_str(), record.c_str(), stopFill_);
  }
  return Fail(kOdbcExec);
}

std::u16string UploadUnit::Written(const std::u16string& source, std::size_t r) const {
  SqlStatement statement;
  GetSqlString(statement, source, plan_.records[r], 0);
  return StatementText(statement);
}

// A failed statement the data source's own judge refused: logged as the plan's refusals are.
bool UploadUnit::RefusedNow(CKivOdbc& odbc, const std::u16string& source, std::size_t r) {
  const std::u16string refused = odbc.Refused();
  if (refused.empty()) return false;
  lines_.AddLog(u"Refused statement( %s): %s\n", Written(source, r).c_str(), refused.c_str());
  return true;
}

bool UploadUnit::Exec(CKivOdbc& odbc, const Planned& row, const std::u16string& source, std::size_t r) {
  std::u16string result;
  const std::int32_t rc = odbc.ExecDirect(row.text, ValuesOf(row), row.scope, result);
  if (rc == kOdbcOk) return true;
  code_ = rc;
  if (RefusedNow(odbc, source, r)) return false;
  std::u16string error;
  odbc.GetSQLErrMsg(error);
  lines_.AddLog(u"m_odbc.ExecDirect( %s)=%d:%s\n", Written(source, r).c_str(), rc, result.c_str());
  lines_.AddLog(u"%s\n", error.c_str());
  return false;
}

bool UploadUnit::RunRows(CKivOdbc& odbc, std::size_t begin, std::size_t end, std::size_t tuple) {
  // Old SQLite builds bind at most 999 values in one statement.
  constexpr std::size_t kMaxValues = 999;
  constexpr std::size_t kMaxRows = 256;
  const std::size_t perRow = std::max<std::size_t>(1, planned_[begin].values);
  const std::size_t chunk = tuple == std::u16string::npos ? 1 : std::min(kMaxRows, std::max<std::size_t>(1, kMaxValues / perRow));
  for (std::size_t first = begin; first < end; first += chunk) {
    const std::size_t count = std::min(chunk, end - first);
    if (count > 1) {
      // The rows' values lie one after the other: they bind as they are.
      const Planned& last = planned_[first + count - 1];
      const std::size_t firstValue = planned_[first].firstValue;
      if (joinedRows_ != count || joinedFrom_ != planned_[first].text) {
        joined_ = JoinedInsertText(planned_[first].text, tuple, count);
        joinedFrom_ = planned_[first].text;
        joinedRows_ = count;
      }
      std::u16string result;
      const auto values = std::span<const std::u16string_view>(values_).subspan(firstValue, last.firstValue + last.values - firstValue);
      if (odbc.ExecDirect(joined_, values, StatementScope::Rows, result) == kOdbcOk) {
        ok_ += static_cast<std::int32_t>(count);
        continue;
      }
    }
    // A statement that fails changed nothing: its rows run again one by one to find the
    // failing record and count those before it.
    for (std::size_t r = first; r < first + count; ++r) {
      if (!Exec(odbc, planned_[r], plan_.statement, r)) return false;
      ++ok_;
    }
  }
  return true;
}

bool UploadUnit::RunJoined(CKivOdbc& odbc) {
  for (std::size_t begin = 0; begin < planned_.size();) {
    const std::u16string_view text = planned_[begin].text;
    const bool rows = planned_[begin].scope == StatementScope::Rows;
    std::size_t end = begin + 1;
    while (rows && end < planned_.size() && SameText(planned_[end].text, text)) ++end;
    if (!RunRows(odbc, begin, end, rows ? PlainInsertTuple(text) : std::u16string::npos)) return false;
    begin = end;
  }
  return true;
}

bool UploadUnit::RunRecord(CKivOdbc& odbc, std::size_t r) {
  const Planned* chosen = &planned_[r * PerRecord()];
  const std::u16string* source = &plan_.statement;
  if (plan_.kind == UploadPlan::Kind::SelectExec) {
    const Planned& query = *chosen;
    bool ran = false;
    if (query.fill == kFillOk) {
      std::u16string rows;
      const auto values = ValuesOf(query);
      ran = odbc.Select(SqlStatement{std::u16string(query.text), {values.begin(), values.end()}, query.scope}, rows) ==
            kOdbcOk;
      // A query its data source refuses is no query that could not run.
      if (!ran && RefusedNow(odbc, plan_.statement, r)) return Fail(kOdbcExec);
    }
    // The choice rests on whether the query could run, not on the rows it found; a query the
    // record cannot fill is a query that could not run.
    chosen = &planned_[r * PerRecord() + (ran ? 1 : 2)];
    source = ran ? &plan_.onSuccess : &plan_.onFailure;
    if (source->empty()) return true;
  }
  if (chosen->fill != kFillOk) {
    lines_.AddLog(u"GetSqlString( %s, %s)=%d\n", source->c_str(), std::u16string(plan_.records[r]).c_str(), chosen->fill);
    return Fail(kOdbcExec);
  }
  if (!Exec(odbc, *chosen, *source, r)) return false;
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
  finished_.wait();
  return code_;
}

bool UploadUnit::Done() const { return finished_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

}  // namespace kiv::db
