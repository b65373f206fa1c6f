// The unit of work of one uploaded data file: its whole-table delete (when the header's first
// statement is one) and one statement per record, applied all or nothing on the data source's
// writer. The records are kept as read and the templates read once; a unit rolled back for
// another unit's failure runs again unchanged.
#pragma once

#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kivdb/day_log.h"
#include "kivdb/file_source_delete.h"
#include "kivdb/kiv_odbc.h"
#include "kivdb/sql_template.h"
#include "kivdb/upload_files.h"
#include "applied_pairs.h"
#include "unit_of_work.h"

namespace kiv::db {

struct UploadPlan {
  enum class Kind {
    Exec,        // each record fills `statement` and runs it
    // Each record fills `statement` (a query): it ran → `onSuccess`, else `onFailure`. A query
    // that fails leaves the transaction usable: SQLite keeps it, and PostgreSQL's ODBC driver
    // rolls a failed statement back alone.
    SelectExec,
  };
  Kind kind = Kind::Exec;
  std::optional<TableDelete> tableDelete;  // its statement planned
  std::u16string connectionString;  // for the delete's log line
  std::u16string deleteText;        // the header's first statement, as written
  std::u16string statement;         // template sources, as written
  std::u16string onSuccess;
  std::u16string onFailure;
  UploadRecords records;
  // Records of a plain INSERT may run several to a statement: the target rolls a failed
  // statement back alone (SQLite, PostgreSQL's driver), so a failing batch runs again row by row.
  bool joinInserts = false;
  // The pair's key in the data source's record of stored pairs.
  std::optional<AppliedKey> applied;
};

class StatementPlanner;

class UploadUnit : public UnitOfWork {
 public:
  // Every record's statements are planned here, on the thread that hands the unit over, while
  // the writer runs earlier units: filled, numbered and judged (statement_plan.h). Planning
  // stops at the first record that cannot be filled or whose statement is refused; the unit
  // runs the records before it and fails there.
  UploadUnit(UploadPlan plan, const StatementPlanner& planner);

  // True when the policy refused the statement of a record: the unit will fail there.
  bool Refused() const { return !refusal_.empty(); }

  bool Run(CKivOdbc& odbc) override;
  bool RunsAlone() const override { return alone_; }
  void Finish(const UnitEnd& end) override;

  // Waits for the transaction that holds the unit to end: 0 (committed), the code of the
  // failed statement, or the writer's code (8103, 8105).
  std::int32_t Wait();
  // True when the transaction that holds the unit has ended (Wait returns at once).
  bool Done() const;
  // Records carried out: all of them when committed, else those run before the failure.
  std::int32_t Ok() const { return ok_; }
  // Records of the data file.
  std::size_t Records() const { return plan_.records.size(); }
  const RequestLog& Lines() const { return lines_; }
  // The pair's key in the source's record of stored pairs.
  const std::optional<AppliedKey>& Applied() const { return plan_.applied; }

 private:
  // One statement of a record as it runs: its text and its values in `values_`, or the reason
  // it cannot run.
  struct Planned {
    std::int32_t fill = kFillOk;  // kFillOk, or GetSqlString's failure (kFillNoValue: left empty)
    std::u16string_view text;
    std::size_t firstValue = 0;
    std::size_t values = 0;
    StatementScope scope = StatementScope::Rows;
  };
  // The statements per record: the statement, or the query and its two templates.
  std::size_t PerRecord() const { return plan_.kind == UploadPlan::Kind::SelectExec ? 3 : 1; }
  // Fills, numbers and judges one statement of a record; false when it is refused.
  bool PlanOne(const SqlTemplate& form, std::u16string_view record, bool stamp, const StatementPlanner& planner,
               Planned& out);
  std::span<const std::u16string_view> ValuesOf(const Planned& row) const {
    return std::span<const std::u16string_view>(values_).subspan(row.firstValue, row.values);
  }

  bool Fail(std::int32_t code);
  bool RunRecords(CKivOdbc& odbc);
  // Fails the unit with the driver's error for a statement of the record of stored pairs.
  bool FailRecord(CKivOdbc& odbc, const char16_t* step);
  // The record r whose planning stopped: its log line and failure.
  bool FailPlanned(std::size_t r);
  bool RunRecord(CKivOdbc& odbc, std::size_t r);
  bool RunJoined(CKivOdbc& odbc);
  bool RunRows(CKivOdbc& odbc, std::size_t begin, std::size_t end, std::size_t tuple);
  // Runs a statement of record r made from `source` (the template as written, for the log).
  bool Exec(CKivOdbc& odbc, const Planned& row, const std::u16string& source, std::size_t r);
  bool RefusedNow(CKivOdbc& odbc, const std::u16string& source, std::size_t r);
  // The statement of record r as the textual fill of the template as written makes it.
  std::u16string Written(const std::u16string& source, std::size_t r) const;

  UploadPlan plan_;
  // The templates in the target's form, read once for every record.
  SqlTemplate statement_;
  SqlTemplate onSuccess_;
  SqlTemplate onFailure_;
  // PerRecord() statements for each record planned; the values are views into the records or
  // into `store_` (never moved, so the views stay valid).
  std::vector<Planned> planned_;
  std::vector<std::u16string_view> values_;
  std::deque<std::u16string> store_;
  // Why the record after the last one planned was not: refused, or the template's fill code.
  std::u16string refusal_;
  std::int32_t stopFill_ = kFillOk;
  bool alone_ = false;
  // The text of the last joined statement: the next of the same rows and size reuses it.
  std::u16string joined_;
  std::u16string_view joinedFrom_;
  std::size_t joinedRows_ = 0;
  std::int32_t ok_ = 0;
  std::int32_t code_ = 0;
  RequestLog lines_;
  std::promise<void> done_;
  std::shared_future<void> finished_ = done_.get_future().share();
};

}  // namespace kiv::db
