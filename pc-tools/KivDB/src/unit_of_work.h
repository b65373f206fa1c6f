// One unit of work for a data source: the statements of one request, or of one uploaded data
// file, applied all or nothing by the source's writer.
#pragma once

#include <cstdint>
#include <string>

#include "kivdb/kiv_odbc.h"

namespace kiv::db {

// How a unit's transaction ended.
struct UnitEnd {
  bool committed = false;
  // 0 when the unit's own statements decided the outcome (a unit that ran but failed keeps its
  // own error); otherwise the ODBC wrapper's code of what kept it from being stored: 8103 (the
  // source could not be reached or the connection broke), 8105 (the commit failed).
  std::int32_t code = 0;
  std::u16string error;  // the driver's diagnostics for `code`, passwords masked
};

class UnitOfWork {
 public:
  virtual ~UnitOfWork() = default;

  // Runs the unit's statements on the writer's connection inside its open transaction. True
  // when every statement ran; false makes the writer roll the transaction back. The writer
  // runs a unit again when a later unit's failure rolled it back, so Run keeps nothing of an
  // earlier run.
  virtual bool Run(CKivOdbc& odbc) = 0;

  // The unit's one statement when it is a plain one-row INSERT, which the writer may run joined
  // with the same statement of the units beside it (one statement, their rows in order) instead
  // of calling Run; null otherwise.
  virtual const SqlStatement* JoinableInsert() const { return nullptr; }

  // True for a unit holding a statement of a kind KivDB.ini widens (it may change what the
  // connection does for later statements): it runs in a transaction and on a connection of its own.
  virtual bool RunsAlone() const { return false; }

  // Exactly once, after the transaction that held the unit ended; a reply sent here is sent
  // only when what it reports is on the disk.
  virtual void Finish(const UnitEnd& end) = 0;
};

}  // namespace kiv::db
