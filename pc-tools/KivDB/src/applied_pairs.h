// The record of the upload pairs a data source has stored: a table "kiv$applied" in the data
// source itself, one row per pair (its data file's name and a digest of the pair's bytes) with
// the records it carried out. The row is written in the transaction that stores the pair's
// records, so a pair is stored exactly when its row exists: a pair processed again after the
// server died between its commit and its result line is reported from its row, not applied a
// second time. Once the pair's result line is written and the pair is gone, its row is removed:
// the same bytes sent again later are a new upload.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kivdb/kiv_odbc.h"
#include "unit_of_work.h"

namespace kiv::db {

struct AppliedKey {
  std::u16string name;    // the data file's name
  std::u16string digest;  // SHA-256 of the header's bytes, then the data file's, in hex
};

// The digest of a pair's bytes, as AppliedKey holds it.
std::u16string PairDigest(std::string_view headerBytes, std::string_view dataBytes);

// Looks the pair up inside the open transaction, making the table when it is missing: true when
// the look-up ran, with `found` and the records it carried out.
bool LookUpApplied(CKivOdbc& odbc, const AppliedKey& key, bool& found, std::int32_t& ok);

// Records the pair inside the open transaction; false when the row could not be written.
bool RecordApplied(CKivOdbc& odbc, const AppliedKey& key, std::int32_t ok);

// Removes the rows of pairs whose result lines are written, in the writer's next transaction.
class ForgetApplied : public UnitOfWork {
 public:
  explicit ForgetApplied(AppliedKey key) : key_(std::move(key)) {}
  bool Run(CKivOdbc& odbc) override;
  void Finish(const UnitEnd&) override {}

 private:
  AppliedKey key_;
};

}  // namespace kiv::db
