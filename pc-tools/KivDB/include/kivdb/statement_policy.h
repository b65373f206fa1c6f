// Which statements the data server runs for terminals. Requests and uploads need one statement
// of the kinds SELECT, INSERT, UPDATE and DELETE; statements that create or attach files or
// change a database's settings (ATTACH, VACUUM INTO, PRAGMA, DDL) are refused unless KivDB.ini
// ([SQL] ALLOW, first keywords separated by commas) widens the list. The widening never holds
// for text folders: their in-memory database must not reach files elsewhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::db {

class StatementPolicy {
 public:
  // extraKinds: first keywords besides the four, e.g. "CREATE,DROP"; letter case ignored.
  explicit StatementPolicy(std::u16string_view extraKinds = {});

  // True for one statement whose first keyword is allowed, and for a statement holding nothing
  // but blanks and comments (the data source answers that itself). A SELECT that stores its
  // rows (SELECT ... INTO) counts as a table made. textFolder: the target is a text folder.
  bool Allows(std::u16string_view sql, bool textFolder) const;

 private:
  std::vector<std::u16string> extra_;  // upper case
};

}  // namespace kiv::db
