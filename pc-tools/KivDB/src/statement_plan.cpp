#include "statement_plan.h"

#include <algorithm>

#include "kivdb/update_number.h"
#include "sql_dialect.h"

namespace kiv::db {
namespace {

bool HoldsPlaceholder(std::u16string_view text) { return text.find(kUpdateNumberPlaceholder) != std::u16string_view::npos; }

}  // namespace

bool StampUpdateNumber(SqlStatement& statement) {
  if (!HoldsPlaceholder(statement.text) && std::none_of(statement.params.begin(), statement.params.end(), HoldsPlaceholder))
    return false;
  const std::u16string number = OdbcUpdateNumbers().Next();
  statement.text = ReplaceUpdateNumber(statement.text, number);
  for (std::u16string& value : statement.params)
    if (HoldsPlaceholder(value)) value = ReplaceUpdateNumber(value, number);
  return true;
}

std::u16string StatementPlanner::TargetForm(std::u16string_view sql) const {
  return RewriteBracketNames(sql, NameStyleOf(target_));
}

std::u16string StatementPlanner::TemplateSource(std::u16string_view source) const {
  // Only the SQL before the first TAB: the index list after it is no SQL. Values pasted into the
  // text are plain numbers, which neither open nor close a name, so filling the rewritten
  // template gives what rewriting the filled statement would.
  const std::size_t tab = source.find(u'\t');
  std::u16string rewritten = TargetForm(source.substr(0, tab));
  if (tab != std::u16string_view::npos) rewritten += source.substr(tab);
  return rewritten;
}

Verdict StatementPlanner::Judged(SqlStatement& statement) const {
  Verdict verdict = Judge(statement.text);
  statement.scope = verdict.scope;
  return verdict;
}

Verdict StatementPlanner::PlanStatement(SqlStatement& statement) const {
  statement.text = TargetForm(statement.text);
  return Finish(statement);
}

Verdict StatementPlanner::PlanQuery(SqlStatement& query) const {
  query.text = TargetForm(query.text);
  return Judged(query);
}

Verdict StatementPlanner::Finish(SqlStatement& statement) const {
  StampUpdateNumber(statement);
  return Judged(statement);
}

}  // namespace kiv::db
