#include "sqlite_guard.h"

#include <sqlite3.h>

#include <string>

#include "platform/text/text.h"
#include "sql_allow_list.h"

namespace kiv::db {
namespace {

// The connection the library opened last on this thread.
thread_local sqlite3* g_opened = nullptr;

int RecordOpened(sqlite3* db, const char** /*error*/, const sqlite3_api_routines* /*api*/) {
  g_opened = db;
  return SQLITE_OK;
}

std::u16string Text(const char* text) { return kiv::text::Utf8ToUtf16(text != nullptr ? text : ""); }

}  // namespace

void SqliteGuard::ExpectConnection() {
  // Registered once for the process; SQLite calls it for every connection opened after.
  static const int registered = sqlite3_auto_extension(reinterpret_cast<void (*)()>(&RecordOpened));
  static_cast<void>(registered);
  g_opened = nullptr;
}

bool SqliteGuard::Take() {
  db_ = g_opened;
  g_opened = nullptr;
  if (db_ == nullptr) return false;
  // Both switches: the C interface's and the SQL function's.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  sqlite3_enable_load_extension(db_, 0);
  sqlite3_set_authorizer(db_, &SqliteGuard::Authorize, this);
  scope_ = StatementScope::Own;
  return true;
}

SqliteGuard::Judging::Judging(SqliteGuard& guard, StatementScope scope) : guard_(guard) {
  guard_.scope_ = scope;
  guard_.refused_.clear();
}

SqliteGuard::Judging::~Judging() { guard_.scope_ = StatementScope::Own; }

int SqliteGuard::Authorize(void* self, int action, const char* first, const char* second, const char* /*database*/,
                           const char* trigger) {
  SqliteGuard& guard = *static_cast<SqliteGuard*>(self);
  if (guard.scope_ == StatementScope::Own) return SQLITE_OK;
  if (action == SQLITE_FUNCTION) {
    if (second != nullptr && SqliteFunctionAllowed(second)) return SQLITE_OK;
    guard.refused_ = u"function " + Text(second);
  } else if (guard.scope_ == StatementScope::Widened || SqliteActionAllowed(action)) {
    return SQLITE_OK;
  } else {
    guard.refused_ = u"action " + kiv::text::Utf8ToUtf16(std::to_string(action)) + u" " + Text(first);
  }
  if (trigger != nullptr) guard.refused_ += u" in trigger " + Text(trigger);
  return SQLITE_DENY;
}

}  // namespace kiv::db
