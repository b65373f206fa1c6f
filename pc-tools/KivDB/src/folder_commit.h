// Replacing several files of one folder as one step. Each new content is first written beside
// its file ("<name>.kiv$new", synced); then one rename puts a journal naming the replacements
// ("kiv$commit") in place, which is the step that decides, and the copies are renamed over their
// files. A commit that died after its journal is finished by the next recovery; one that died
// before it left only copies, which recovery deletes. A single file needs no journal: its
// rename alone decides.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kiv::db {

class FolderCommit {
 public:
  explicit FolderCommit(std::filesystem::path folder) : folder_(std::move(folder)) {}
  FolderCommit(const FolderCommit&) = delete;
  FolderCommit& operator=(const FolderCommit&) = delete;
  ~FolderCommit() { Abandon(); }

  // Writes the new content of a file of the folder (which may not exist yet) beside it; false
  // when it could not be written.
  bool Stage(const std::filesystem::path& file, const std::string& bytes);
  // Puts every staged file in place. False when not all are: a journal then stays for Recover.
  bool Commit();
  // Deletes the copies staged and not committed.
  void Abandon();

  // Finishes the commit whose journal is in place and deletes copies of commits that never got
  // one; false when a file could not be put in place.
  static bool Recover(const std::filesystem::path& folder);

 private:
  struct Staged {
    std::filesystem::path copy;
    std::filesystem::path file;
  };
  bool WriteJournal() const;

  std::filesystem::path folder_;
  std::vector<Staged> staged_;
};

}  // namespace kiv::db
