#include "append_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "file_replace.h"
#include "platform/base/unique_fd.h"
#include "platform/text/text.h"

namespace kiv::db {
namespace {

// Names, digests and host paths hold no TAB or line end: the lines split plainly.
bool Plain(std::string_view text) { return text.find_first_of("\t\r\n") == std::string_view::npos; }

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

}  // namespace

std::string AppendJournal::Line(const Entry& e) {
  return e.name + '\t' + e.digest + '\t' + e.copy + '\t' + (e.ok < 0 ? std::string("-") : std::to_string(e.ok)) + '\n';
}

std::vector<AppendJournal::Entry> AppendJournal::Read() const {
  std::vector<Entry> entries;
  std::ifstream in(file_, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Entry entry;
    std::string ok;
    if (!std::getline(fields, entry.name, '\t') || !std::getline(fields, entry.digest, '\t') ||
        !std::getline(fields, entry.copy, '\t') || !std::getline(fields, ok))
      continue;  // a line cut by a crash tells nothing
    entry.ok = ok == "-" ? -1 : static_cast<std::int32_t>(kiv::text::ParseLong(kiv::text::Utf8ToUtf16(ok)));
    // A later line of the same append replaces the earlier one.
    std::erase_if(entries, [&](const Entry& e) { return e.name == entry.name && e.digest == entry.digest; });
    entries.push_back(std::move(entry));
  }
  return entries;
}

bool AppendJournal::Add(const Entry& entry) const {
  if (!Plain(entry.name) || !Plain(entry.copy)) return false;
  const std::string line = Line(entry);
  const bool fresh = !Exists(file_.string());
  kiv::UniqueFd fd(::open(file_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (!fd) return false;
  const bool written = ::write(fd.get(), line.data(), line.size()) == static_cast<ssize_t>(line.size());
  return written && ::fsync(fd.get()) == 0 && (!fresh || SyncFolderOf(file_));
}

void AppendJournal::Write(const std::vector<Entry>& entries) const {
  std::string bytes;
  for (const Entry& e : entries) bytes += Line(e);
  ReplaceFileContent(file_, bytes);
}

void AppendJournal::Recover() const {
  if (!Exists(file_.string())) return;
  const std::vector<Entry> entries = Read();
  std::vector<Entry> kept;
  // Appends run one at a time inside an upload: a copy still there belongs to one that died.
  for (Entry e : entries) {
    if (!e.copy.empty() && Exists(e.copy)) {
      std::error_code ec;
      std::filesystem::remove(e.copy, ec);
      continue;
    }
    e.copy.clear();
    if (e.ok >= 0) kept.push_back(std::move(e));
  }
  if (kept != entries) Write(kept);
}

std::optional<std::int32_t> AppendJournal::Applied(const std::u16string& name, const std::u16string& digest) const {
  const std::string n = kiv::text::Utf16ToUtf8(name);
  const std::string d = kiv::text::Utf16ToUtf8(digest);
  for (const Entry& e : Read())
    if (e.name == n && e.digest == d && e.ok >= 0 && (e.copy.empty() || !Exists(e.copy))) return e.ok;
  return std::nullopt;
}

bool AppendJournal::Begin(const std::u16string& name, const std::u16string& digest,
                          const std::filesystem::path& copy) const {
  return Add(Entry{kiv::text::Utf16ToUtf8(name), kiv::text::Utf16ToUtf8(digest), copy.string(), -1});
}

bool AppendJournal::Ready(const std::u16string& name, const std::u16string& digest, const std::filesystem::path& copy,
                          std::int32_t ok) const {
  return Add(Entry{kiv::text::Utf16ToUtf8(name), kiv::text::Utf16ToUtf8(digest), copy.string(), ok});
}

void AppendJournal::Settle(const std::u16string& name) const {
  if (!Exists(file_.string())) return;
  const std::vector<Entry> entries = Read();
  const std::string n = kiv::text::Utf16ToUtf8(name);
  std::vector<Entry> kept;
  for (Entry e : entries) {
    if (e.name == n) e.copy.clear();
    if (e.name != n || e.ok >= 0) kept.push_back(std::move(e));
  }
  if (kept != entries) Write(kept);
}

void AppendJournal::Forget(const std::u16string& name) const {
  if (!Exists(file_.string())) return;
  std::vector<Entry> entries = Read();
  const std::string n = kiv::text::Utf16ToUtf8(name);
  const std::size_t before = entries.size();
  std::erase_if(entries, [&](const Entry& e) { return e.name == n; });
  if (entries.size() != before) Write(entries);
}

void AppendJournal::Sweep(const PendingPairs& pending) const {
  if (!Exists(file_.string())) return;
  std::vector<Entry> entries = Read();
  const std::size_t before = entries.size();
  std::erase_if(entries, [&](const Entry& e) {
    return e.copy.empty() && pending.Settled(kiv::text::Utf8ToUtf16(e.name), kiv::text::Utf8ToUtf16(e.digest));
  });
  if (entries.size() != before) Write(entries);
}

}  // namespace kiv::db
