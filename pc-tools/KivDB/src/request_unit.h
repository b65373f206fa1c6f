// The unit of work of one live request: its statements in order (a query, a statement, or a
// first statement and the filled template, the whole-table delete among them), with the lines
// the request adds to the log.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kivdb/day_log.h"
#include "kivdb/kiv_odbc.h"
#include "unit_of_work.h"

namespace kiv::db {

struct RequestStep {
  enum class Kind { Exec, Select, TableDelete };
  Kind kind = Kind::Exec;
  SqlStatement statement;
  // TableDelete: the table, the message answering a failure, and the request's connection
  // string for its log line.
  std::u16string table;
  std::int32_t failure = 0;
  std::u16string connectionString;
  // The statement as the request wrote it (a template as the textual fill makes it), for the log.
  std::u16string requestText;
  // Select: the characters of whole rows the reply takes at most.
  std::size_t maxChars = kWholeSelection;
};

class RequestUnit : public UnitOfWork {
 public:
  // Called once with the unit and how its transaction ended.
  using Done = std::function<void(RequestUnit& unit, const UnitEnd& end)>;

  RequestUnit(std::vector<RequestStep> steps, Done done);

  bool Run(CKivOdbc& odbc) override;
  const SqlStatement* JoinableInsert() const override { return joinable_ ? &steps_.front().statement : nullptr; }
  bool RunsAlone() const override { return alone_; }
  void Finish(const UnitEnd& end) override { done_(*this, end); }

  // After Run: the query's rows, or the text that answers the failed statement.
  const std::u16string& Result() const { return result_; }
  const RequestLog& Lines() const { return lines_; }

 private:
  std::vector<RequestStep> steps_;
  Done done_;
  bool joinable_ = false;
  bool alone_ = false;
  std::u16string result_;
  RequestLog lines_;
};

}  // namespace kiv::db
