#include "terminal_files.h"

#include <algorithm>
#include <cctype>

namespace termpeer {
namespace {

char Fold(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string LastPart(const std::string& path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool MatchFrom(const std::string& p, std::size_t i, const std::string& n, std::size_t j) {
  if (i == p.size()) return j == n.size();
  if (p[i] == '*') {
    for (std::size_t k = j; k <= n.size(); ++k) {
      if (MatchFrom(p, i + 1, n, k)) return true;
    }
    return false;
  }
  if (j == n.size()) return false;
  if (p[i] != '?' && Fold(p[i]) != Fold(n[j])) return false;
  return MatchFrom(p, i + 1, n, j + 1);
}

}  // namespace

bool NoCaseLess::operator()(const std::string& a, const std::string& b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return Fold(x) < Fold(y); });
}

bool WildcardMatch(const std::string& pattern, const std::string& name) { return MatchFrom(pattern, 0, name, 0); }

void TerminalFiles::Put(const std::string& path, Bytes content, Date date, Clock time) {
  TerminalFile& f = files_[path];
  f.content = std::move(content);
  f.date = date;
  f.time = time;
}

TerminalFile* TerminalFiles::Find(const std::string& path) {
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

const TerminalFile* TerminalFiles::Find(const std::string& path) const {
  auto it = files_.find(path);
  return it == files_.end() ? nullptr : &it->second;
}

bool TerminalFiles::Remove(const std::string& path) { return files_.erase(path) > 0; }

bool TerminalFiles::Rename(const std::string& from, const std::string& to) {
  auto it = files_.find(from);
  if (it == files_.end()) return false;
  TerminalFile f = std::move(it->second);
  files_.erase(it);
  files_[to] = std::move(f);
  return true;
}

void TerminalFiles::MakeDirectory(const std::string& path) { directories_.insert(path); }

bool TerminalFiles::HasDirectory(const std::string& path) const { return directories_.count(path) > 0; }

std::vector<std::string> TerminalFiles::Match(const std::string& pattern, bool withSubdirectories) const {
  const std::string dir = DirectoryOf(pattern);
  const std::string last = LastPart(pattern);
  std::vector<std::string> found;
  for (const auto& [path, file] : files_) {
    const std::string fileDir = DirectoryOf(path);
    const bool inDir = SameNoCase(fileDir, dir);
    const bool below = withSubdirectories && fileDir.size() > dir.size() && fileDir[dir.size()] == '\\' &&
                       SameNoCase(fileDir.substr(0, dir.size()), dir);
    if ((inDir || below) && WildcardMatch(last, LastPart(path))) found.push_back(path);
  }
  return found;
}

}  // namespace termpeer
