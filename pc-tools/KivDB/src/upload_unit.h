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
  std::optional<TableDelete> tableDelete;
  std::u16string connectionString;  // for the delete's log line
  std::u16string deleteText;        // the header's first statement, as written
  std::u16string statement;         // template sources
  std::u16string onSuccess;
  std::u16string onFailure;
  UploadRecords records;
  // Records of a plain INSERT may run several to a statement: the target rolls a failed
  // statement back alone (SQLite, PostgreSQL's driver), so a failing batch runs again row by row.
  bool joinInserts = false;
  // The pair's key in the data source's record of stored pairs.
  std::optional<AppliedKey> applied;
};

class UploadUnit : public UnitOfWork {
 public:
  explicit UploadUnit(UploadPlan plan);

  bool Run(CKivOdbc& odbc) override;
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
  // Joined inserts: one record's filled statement, its values in `values_`.
  struct FilledRow {
    std::u16string_view text;
    std::size_t firstValue = 0;
    std::size_t values = 0;
  };

  bool Fail(std::int32_t code);
  bool RunRecords(CKivOdbc& odbc);
  // Fails the unit with the driver's error for a statement of the record of stored pairs.
  bool FailRecord(CKivOdbc& odbc, const char16_t* step);
  bool RunRecord(CKivOdbc& odbc, std::u16string_view record);
  bool RunJoined(CKivOdbc& odbc);
  bool RunRows(CKivOdbc& odbc, std::size_t begin, std::size_t end, std::size_t tuple);
  bool Exec(CKivOdbc& odbc, std::u16string_view text, std::span<const std::u16string_view> params);

  UploadPlan plan_;
  // The templates, read once for every record.
  SqlTemplate statement_;
  SqlTemplate onSuccess_;
  SqlTemplate onFailure_;
  // Joined inserts: the records filled, up to one that cannot be; the values are views into
  // the records or into `store_`.
  std::vector<FilledRow> filled_;
  std::vector<std::u16string_view> values_;
  std::deque<std::u16string> store_;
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
