// The terminal's file store for the simulator: files by path (case-insensitive, backslash
// separated, as on the terminal), each with its date, time and attributes.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "terminal_codec.h"

namespace termpeer {

struct TerminalFile {
  Bytes content;
  Date date{1, 1, 2024};
  Clock time;
  std::uint8_t attributes = 0x20;  // archive
};

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

class TerminalFiles {
 public:
  void Put(const std::string& path, Bytes content, Date date = {1, 1, 2024}, Clock time = {});
  TerminalFile* Find(const std::string& path);
  const TerminalFile* Find(const std::string& path) const;
  bool Remove(const std::string& path);
  bool Rename(const std::string& from, const std::string& to);
  void MakeDirectory(const std::string& path);
  bool HasDirectory(const std::string& path) const;
  // Files matching a name or a pattern with * and ? in its last part; with subdirectories the
  // pattern applies below the pattern's directory as well. In path order.
  std::vector<std::string> Match(const std::string& pattern, bool withSubdirectories) const;
  std::size_t Count() const { return files_.size(); }
  const std::set<std::string, NoCaseLess>& Directories() const { return directories_; }
  const std::map<std::string, TerminalFile, NoCaseLess>& All() const { return files_; }

 private:
  std::map<std::string, TerminalFile, NoCaseLess> files_;
  std::set<std::string, NoCaseLess> directories_;
};

// * and ? matching of one name part, ignoring case.
bool WildcardMatch(const std::string& pattern, const std::string& name);

}  // namespace termpeer
