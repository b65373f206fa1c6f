// The record of the upload pairs a data source has stored: a table "kiv$applied" in the data
// source itself, one row per pair (its data file's name and a digest of the pair) with the
// records it carried out. The row is written in the transaction that stores the pair's records,
// so a pair is stored exactly when its row exists: a pair handed over again after the server
// died between its commit and its result line, or after the link program died before it took
// the pair out of its source folder, is reported from its row, not applied a second time.
// A row stays while its pair may come again: it goes at a later upload of the terminal that no
// longer holds that copy of the pair. A database user needs SELECT, INSERT and DELETE on the
// table; one who may not make it needs it made once by the database's owner.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "kivdb/kiv_odbc.h"
#include "unit_of_work.h"

namespace kiv::db {

// The record's table (a text folder keeps it in a file of this name).
inline constexpr char16_t kAppliedTable[] = u"kiv$applied";

struct AppliedKey {
  std::u16string name;    // the data file's name
  std::u16string digest;  // see PairDigest
};

// The digest of a pair, as AppliedKey holds it: SHA-256 of the header's bytes, the data file's
// bytes and the data file's last-write time, in hex. The time tells one copy from a later one
// with the same bytes: the link program gives a received file the time of the terminal's file,
// and the relay's copies keep the time of their source, so only the same copy handed over
// again has the same digest.
std::u16string PairDigest(std::string_view headerBytes, std::string_view dataBytes, std::int64_t dataWrittenNs);

// The digest of the pair of a data file already read (Windows path): its header read beside it.
std::u16string PairDigestOf(const std::u16string& dataFile, std::string_view dataBytes);

// The pairs of one terminal that an upload found: every record of that terminal's pairs that
// is not one of them is settled (its copy is gone from the link program's source folder, which
// hands over all the terminal's pairs it holds at every upload).
struct PendingPairs {
  std::u16string prefix;  // "GGG_TTT_"
  // By upper-case name: the digest, or empty when the pair was not read (its records stay).
  std::map<std::u16string, std::u16string> digests;

  void Add(const std::u16string& name, const std::u16string& digest);
  // True when the record (name, digest) is the terminal's and its copy is no longer pending.
  bool Settled(std::u16string_view name, std::u16string_view digest) const;
};

// Checked when a writer connects, in a transaction of its own: the table is there, or made now.
// False when the user may not make it.
bool EnsureRecordTable(CKivOdbc& odbc);
// What the user is told then: the source, and the statement its owner runs once.
std::u16string NoRecordTableNotice(const SourceTarget& target);

// Looks the pair up inside the open transaction: true when the look-up ran, with `found` and
// the records it carried out.
bool LookUpApplied(CKivOdbc& odbc, const AppliedKey& key, bool& found, std::int32_t& ok);

// Records the pair inside the open transaction; false when the row could not be written.
bool RecordApplied(CKivOdbc& odbc, const AppliedKey& key, std::int32_t ok);

// Removes the settled rows of a terminal, in the writer's next transaction.
class ForgetSettled : public UnitOfWork {
 public:
  explicit ForgetSettled(PendingPairs pending) : pending_(std::move(pending)) {}
  bool Run(CKivOdbc& odbc) override;
  void Finish(const UnitEnd&) override {}

 private:
  PendingPairs pending_;
};

}  // namespace kiv::db
