#include "upload_unit.h"

#include <algorithm>
#include <chrono>

#include "common/lang.h"
#include "insert_batch.h"
#include "kivdb/sql_template.h"
#include "kivdb/update_number.h"

namespace kiv::db {
namespace {

// Rows filled without pasted values all view the template's own text.
bool SameText(std::u16string_view a, std::u16string_view b) {
  return (a.data() == b.data() && a.size() == b.size()) || a == b;
}

}  // namespace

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
  if (plan_.kind == UploadPlan::Kind::Exec && plan_.joinInserts) return RunJoined(odbc);
  for (std::size_t r = 0; r < plan_.records.size(); ++r) {
    if (!RunRecord(odbc, plan_.records[r])) return false;
  }
  return true;
}

bool UploadUnit::Exec(CKivOdbc& odbc, std::u16string_view text, std::span<const std::u16string_view> params) {
  std::u16string result;
  const std::int32_t rc = odbc.ExecDirect(text, params, result);
  if (rc == kOdbcOk) return true;
  std::u16string error;
  odbc.GetSQLErrMsg(error);
  std::vector<std::u16string> values(params.begin(), params.end());
  lines_.AddLog(u"m_odbc.ExecDirect( %s)=%d:%s\n", StatementText(SqlStatement{std::u16string(text), std::move(values)}).c_str(),
                rc, result.c_str());
  lines_.AddLog(u"%s\n", error.c_str());
  code_ = rc;
  return false;
}

UploadUnit::UploadUnit(UploadPlan plan)
    : plan_(std::move(plan)), statement_(plan_.statement), onSuccess_(plan_.onSuccess), onFailure_(plan_.onFailure) {
  if (plan_.kind != UploadPlan::Kind::Exec || !plan_.joinInserts) return;
  // Filled here, on the thread that hands the unit over, while the writer runs earlier units.
  filled_.reserve(plan_.records.size());
  values_.reserve(plan_.records.size() * statement_.Markers());
  for (std::size_t r = 0; r < plan_.records.size(); ++r) {
    FilledRow row;
    row.firstValue = values_.size();
    if (statement_.FillViews(plan_.records[r], 0, row.text, values_, store_) != kFillOk) break;
    row.values = values_.size() - row.firstValue;
    filled_.push_back(row);
  }
}

bool UploadUnit::RunRows(CKivOdbc& odbc, std::size_t begin, std::size_t end, std::size_t tuple) {
  // Old SQLite builds bind at most 999 values in one statement.
  constexpr std::size_t kMaxValues = 999;
  constexpr std::size_t kMaxRows = 256;
  const std::span<const std::u16string_view> values(values_);
  const std::size_t perRow = std::max<std::size_t>(1, filled_[begin].values);
  const std::size_t chunk = tuple == std::u16string::npos ? 1 : std::min(kMaxRows, std::max<std::size_t>(1, kMaxValues / perRow));
  for (std::size_t first = begin; first < end; first += chunk) {
    const std::size_t count = std::min(chunk, end - first);
    if (count > 1) {
      // The rows' values lie one after the other: they bind as they are.
      const FilledRow& last = filled_[first + count - 1];
      const std::size_t firstValue = filled_[first].firstValue;
      if (joinedRows_ != count || joinedFrom_ != filled_[first].text) {
        joined_ = JoinedInsertText(filled_[first].text, tuple, count);
        joinedFrom_ = filled_[first].text;
        joinedRows_ = count;
      }
      std::u16string result;
      if (odbc.ExecDirect(joined_, values.subspan(firstValue, last.firstValue + last.values - firstValue), result) ==
          kOdbcOk) {
        ok_ += static_cast<std::int32_t>(count);
        continue;
      }
    }
    // A statement that fails changed nothing: its rows run again one by one to find the
    // failing record and count those before it.
    for (std::size_t r = first; r < first + count; ++r) {
      if (!Exec(odbc, filled_[r].text, values.subspan(filled_[r].firstValue, filled_[r].values))) return false;
      ++ok_;
    }
  }
  return true;
}

bool UploadUnit::RunJoined(CKivOdbc& odbc) {
  const auto holdsPlaceholder = [](std::u16string_view v) {
    return v.find(kUpdateNumberPlaceholder) != std::u16string_view::npos;
  };
  // A value holding the update placeholder takes a number of its own: that row runs alone.
  std::u16string_view lastText;
  bool lastTextHolds = false;
  const auto alone = [&](const FilledRow& row) {
    if (lastText.data() == nullptr || !SameText(row.text, lastText)) {
      lastText = row.text;
      lastTextHolds = holdsPlaceholder(row.text);
    }
    return lastTextHolds || std::any_of(values_.begin() + static_cast<std::ptrdiff_t>(row.firstValue),
                                        values_.begin() + static_cast<std::ptrdiff_t>(row.firstValue + row.values),
                                        holdsPlaceholder);
  };
  for (std::size_t begin = 0; begin < filled_.size();) {
    const std::u16string_view text = filled_[begin].text;
    std::size_t end = begin + 1;
    const bool single = alone(filled_[begin]);
    if (!single) {
      while (end < filled_.size() && SameText(filled_[end].text, text) && !alone(filled_[end])) ++end;
    }
    if (!RunRows(odbc, begin, end, single ? std::u16string::npos : PlainInsertTuple(text))) return false;
    begin = end;
  }
  // A record that could not be filled ends the unit, with its log line.
  if (filled_.size() < plan_.records.size()) return RunRecord(odbc, plan_.records[filled_.size()]);
  return true;
}

bool UploadUnit::RunRecord(CKivOdbc& odbc, std::u16string_view record) {
  const auto fill = [&](const std::u16string& source, const SqlTemplate& form, SqlStatement& out) {
    const std::int32_t rc = form.Fill(record, 0, out);
    if (rc != kFillOk) lines_.AddLog(u"GetSqlString( %s, %s)=%d\n", source.c_str(), std::u16string(record).c_str(), rc);
    return rc == kFillOk;
  };
  const std::u16string* chosen = &plan_.statement;
  const SqlTemplate* form = &statement_;
  if (plan_.kind == UploadPlan::Kind::SelectExec) {
    SqlStatement query;
    std::u16string rows;
    // A query the record cannot fill is a query that could not run: the record takes the
    // failure template, as the rows after it do theirs.
    const bool ran = fill(plan_.statement, statement_, query) && odbc.Select(query, rows) == kOdbcOk;
    // The choice rests on whether the query could run, not on the rows it found.
    chosen = ran ? &plan_.onSuccess : &plan_.onFailure;
    form = ran ? &onSuccess_ : &onFailure_;
    if (chosen->empty()) return true;
  }
  SqlStatement statement;
  if (!fill(*chosen, *form, statement)) return Fail(kOdbcExec);
  const std::vector<std::u16string_view> params(statement.params.begin(), statement.params.end());
  if (!Exec(odbc, statement.text, params)) return false;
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
