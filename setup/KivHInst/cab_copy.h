// Copying the staged cabinets into the destination folder ("<storage>\ce\arm"): PATCH files
// only when newer than what is there, a fixed list of old cabinets deleted, APP files always.
#pragma once

#include <functional>
#include <string>

namespace kiv::setup {

// The highest cabinet version among the destination files matching the pattern; 0 for none.
int GetMaxVersionCAB(const std::u16string& destination, const std::u16string& pattern);

// 1 copy, 0 keep, -1 this check cannot decide.
int CopyCheckStrVer(const std::u16string& destination, const std::u16string& name);
int CopyCheckFileVer(const std::u16string& source, const std::u16string& destination);
int CopyCheckFileDate(const std::u16string& source, const std::u16string& destination);

// Whether the source folder's file `name` is copied over the destination folder's: the first
// check that decides, in the order above; none deciding means no copy.
bool CheckVer(const std::u16string& sourceFolder, const std::u16string& destinationFolder, const std::u16string& name);

// The three steps, with the progress shown at each (20, 40, 60, then +10 per APP file while
// below 80). False when a copy failed.
bool CabCopy(const std::u16string& patch, const std::u16string& app, const std::u16string& destination,
             bool japaneseSystem, const std::function<void(int)>& progress);

}  // namespace kiv::setup
