// The record of the appends of uploaded pairs: a journal file beside the data server
// (KivDBAppended.txt, one line per step, synced before the step it announces). An append's merged
// copy is named in the journal before it is written and again, with the lines it added, just
// before it is renamed over the target; the rename is then the one step that applies it. A pair
// handed over again after the server or the link program died finds whether the rename happened
// (the copy is gone) and is reported from the journal instead of appended twice; copies of
// appends that never got their rename are deleted. Once a pair's result line is written its
// entry no longer names the copy (whose name a later temporary file may take); the entry itself
// stays, as a stored pair's row does, until an upload of the terminal no longer holds the pair.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "applied_pairs.h"

namespace kiv::db {

class AppendJournal {
 public:
  explicit AppendJournal(std::filesystem::path file) : file_(std::move(file)) {}

  // Deletes merged copies that never got their rename and keeps only the entries of appends
  // that were applied.
  void Recover() const;

  // The lines the pair (data file name, digest of its bytes) appended, when its append was
  // applied.
  std::optional<std::int32_t> Applied(const std::u16string& name, const std::u16string& digest) const;

  // An append's merged copy is about to be written (false: the journal could not be synced).
  bool Begin(const std::u16string& name, const std::u16string& digest, const std::filesystem::path& copy) const;
  // The copy, holding `ok` new lines, is about to be renamed over the target.
  bool Ready(const std::u16string& name, const std::u16string& digest, const std::filesystem::path& copy,
             std::int32_t ok) const;

  // The pair's result line is written: its entry stops naming the copy.
  void Settle(const std::u16string& name) const;
  // Drops the entries of the pair: its rename failed.
  void Forget(const std::u16string& name) const;
  // Drops the entries of the terminal's pairs that are settled.
  void Sweep(const PendingPairs& pending) const;

 private:
  struct Entry {
    std::string name;
    std::string digest;
    std::string copy;      // empty once the pair's result line is written
    std::int32_t ok = -1;  // -1: begun, not ready
    bool operator==(const Entry&) const = default;
  };
  static std::string Line(const Entry& entry);
  std::vector<Entry> Read() const;
  bool Add(const Entry& entry) const;
  void Write(const std::vector<Entry>& entries) const;

  std::filesystem::path file_;
};

}  // namespace kiv::db
