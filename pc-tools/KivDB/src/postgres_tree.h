// PostgreSQL's own reading of a statement text (libpg_query, the server's parser): how many
// statements it holds, and of the one statement its kind, every statement kind nested in it,
// whether it stores its rows (SELECT ... INTO) and every function it calls.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kiv::db {

struct PostgresReading {
  bool read = false;  // the parser read the whole text (false: the rest means nothing)
  std::size_t statements = 0;
  std::string kind;                      // of the first statement: "SelectStmt", "InsertStmt", ...
  std::vector<std::string> nestedKinds;  // statements inside it (a WITH's, an INSERT's SELECT)
  bool storesRows = false;
  // Each call's name as written, schema first when it has one ({"pg_catalog", "btrim"}).
  std::vector<std::vector<std::string>> functions;
};

// The reading of a UTF-8 text with numbered parameters ($1) for bound values.
PostgresReading ReadPostgres(const std::string& sql);

}  // namespace kiv::db
