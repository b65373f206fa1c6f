#include "folder_commit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "file_replace.h"
#include "platform/base/unique_fd.h"

namespace kiv::db {
namespace {

namespace fs = std::filesystem;

constexpr char kJournal[] = "kiv$commit";
constexpr char kCopySuffix[] = ".kiv$new";
constexpr char kEnd[] = "end";

bool WriteSynced(const fs::path& path, const std::string& bytes, mode_t mode) {
  kiv::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return false;
  const bool ok = ::fchmod(fd.get(), mode) == 0 && WriteAndSync(fd.get(), bytes);
  return ::close(fd.release()) == 0 && ok;
}

// Journal lines name files of the folder only.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

bool FolderCommit::Stage(const fs::path& file, const std::string& bytes) {
  struct stat info{};
  const mode_t mode = ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0644;
  Staged staged{fs::path(file.string() + kCopySuffix), file};
  if (!WriteSynced(staged.copy, bytes, mode)) {
    std::error_code ec;
    fs::remove(staged.copy, ec);
    return false;
  }
  staged_.push_back(std::move(staged));
  return true;
}

bool FolderCommit::WriteJournal() const {
  std::string text;
  for (const Staged& s : staged_) text += s.copy.filename().string() + '\t' + s.file.filename().string() + '\n';
  text += std::string(kEnd) + '\n';
  const fs::path journal = folder_ / kJournal;
  const fs::path next = folder_ / (std::string(kJournal) + kCopySuffix);
  if (!WriteSynced(next, text, 0644) || ::rename(next.c_str(), journal.c_str()) != 0) {
    std::error_code ec;
    fs::remove(next, ec);
    return false;
  }
  return SyncFolderOf(journal);
}

bool FolderCommit::Commit() {
  if (staged_.empty()) return true;
  const fs::path journal = folder_ / kJournal;
  const bool journaled = staged_.size() > 1;
  if (journaled && !WriteJournal()) {
    Abandon();
    return false;
  }
  // From here on the commit stands: what is not renamed now, Recover renames.
  for (const Staged& s : staged_)
    if (::rename(s.copy.c_str(), s.file.c_str()) != 0) {
      staged_.clear();
      return false;
    }
  staged_.clear();
  if (!SyncFolderOf(journal)) return false;
  if (!journaled) return true;
  std::error_code ec;
  // A journal left over would name the copies of a later commit before that one decided.
  return fs::remove(journal, ec) && SyncFolderOf(journal);
}

void FolderCommit::Abandon() {
  for (const Staged& s : staged_) {
    std::error_code ec;
    fs::remove(s.copy, ec);
  }
  staged_.clear();
}

bool FolderCommit::Recover(const fs::path& folder) {
  const fs::path journal = folder / kJournal;
  std::error_code ec;
  if (fs::exists(journal, ec)) {
    std::ifstream in(journal, std::ios::binary);
    std::vector<std::pair<std::string, std::string>> renames;
    bool whole = false;
    for (std::string line; std::getline(in, line);) {
      if (line == kEnd) {
        whole = true;
        break;
      }
      const std::size_t tab = line.find('\t');
      if (tab == std::string::npos) break;
      renames.emplace_back(line.substr(0, tab), line.substr(tab + 1));
    }
    in.close();
    for (const auto& [copy, file] : whole ? renames : decltype(renames){}) {
      if (!PlainName(copy) || !PlainName(file) || !fs::exists(folder / copy, ec)) continue;
      if (::rename((folder / copy).c_str(), (folder / file).c_str()) != 0) return false;
    }
    if (!SyncFolderOf(journal) || !fs::remove(journal, ec) || !SyncFolderOf(journal)) return false;
  }
  // Copies no journal names belong to commits that never decided.
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > sizeof kCopySuffix - 1 && name.ends_with(kCopySuffix) &&
        entry.symlink_status(ec).type() == fs::file_type::regular)
      fs::remove(entry.path(), ec);
  }
  return true;
}

}  // namespace kiv::db
