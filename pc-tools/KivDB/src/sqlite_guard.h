// The SQLite connection of a book or text folder, as the ODBC driver opened it, held to what a
// request may do. The driver opens its connection with extension loading on, so any statement
// could load and run a shared library inside the server: it is turned off, and SQLite's own
// authorizer judges every statement as SQLite compiles it (with the schema and the triggers it
// fires), against the allow-list of sql_allow_list.h.
//
// The driver gives no access to its connection handle; the handle is the one this process's
// SQLite library reports opened on this thread while the driver connects (an automatic
// extension of SQLite's own, called for every connection the library opens). A driver with a
// SQLite library of its own reports nothing, and its connection is refused.
#pragma once

#include <string>

#include "kivdb/kiv_odbc.h"

struct sqlite3;

namespace kiv::db {

class SqliteGuard {
 public:
  SqliteGuard() = default;
  SqliteGuard(const SqliteGuard&) = delete;
  SqliteGuard& operator=(const SqliteGuard&) = delete;

  // Right before the driver connects on this thread.
  static void ExpectConnection();
  // Right after it connected: takes the connection it opened and guards it; false when none was
  // opened through this process's library.
  bool Take();
  // The driver is about to close the connection.
  void Release() { db_ = nullptr; }

  // Statements prepared while it lives are judged for `scope`; after it the server's own run.
  class Judging {
   public:
    Judging(SqliteGuard& guard, StatementScope scope);
    ~Judging();
    Judging(const Judging&) = delete;
    Judging& operator=(const Judging&) = delete;

   private:
    SqliteGuard& guard_;
  };

  // What the authorizer refused in the last statement judged ("function load_extension"),
  // empty when it refused nothing.
  const std::u16string& Refused() const { return refused_; }

 private:
  static int Authorize(void* self, int action, const char* first, const char* second, const char* database,
                       const char* trigger);

  sqlite3* db_ = nullptr;
  StatementScope scope_ = StatementScope::Own;
  std::u16string refused_;
};

}  // namespace kiv::db
