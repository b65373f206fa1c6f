// The one place a terminal's statement becomes the text that runs, when the statement is made:
// the bracketed names of the Windows drivers in the target's form, every "$UPDATE_NUMBER" (in
// the text and in the values) filled with the statement's own number, and then the policy's
// verdict on exactly that text. Nothing reshapes a statement afterwards: the ODBC wrapper runs
// it as planned, so the text judged is the text that runs.
#pragma once

#include <string>
#include <string_view>

#include "kivdb/kiv_odbc.h"
#include "kivdb/source_map.h"
#include "kivdb/sql_template.h"
#include "kivdb/statement_policy.h"

namespace kiv::db {

class StatementPlanner {
 public:
  StatementPlanner(const StatementPolicy& policy, const SourceTarget& target) : policy_(policy), target_(target) {}

  const SourceTarget& Target() const { return target_; }

  // SQL with its bracketed names in the target's form.
  std::u16string TargetForm(std::u16string_view sql) const;
  // A template source (SQL, then optionally a TAB and an index list) with its SQL in the
  // target's form: every record it fills is in that form too.
  std::u16string TemplateSource(std::u16string_view source) const;
  SqlTemplate Template(std::u16string_view source) const { return SqlTemplate(TemplateSource(source)); }

  // A statement as written (a first statement, a table delete): target form, number, verdict.
  Verdict PlanStatement(SqlStatement& statement) const;
  // A query as written: target form and verdict (a query takes no update number).
  Verdict PlanQuery(SqlStatement& query) const;
  // A statement filled from a template of Template: number and verdict.
  Verdict Finish(SqlStatement& statement) const;

  // The verdict on a text as it runs.
  Verdict Judge(std::u16string_view text) const { return policy_.Judge(text, target_); }

 private:
  Verdict Judged(SqlStatement& statement) const;

  const StatementPolicy& policy_;
  const SourceTarget& target_;
};

// Fills one update number into every placeholder of the statement's text and values; false
// (nothing changed) when it holds none.
bool StampUpdateNumber(SqlStatement& statement);

}  // namespace kiv::db
