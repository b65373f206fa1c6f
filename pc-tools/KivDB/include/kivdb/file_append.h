// Uploaded records added to a plain file on the PC: the narrow form (bytes passed through, text
// mode line ends) and the UTF-16LE form (target and data file beginning with FF FE). The target
// is never written in place: a merged copy is built beside it and renamed over it in one step.
// Every line copied gets its upload placeholder ("$UPDATE_NUMBER" and ten blanks) replaced by
// an update number of the same width.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kivdb/day_log.h"

namespace kiv::db {

// Results of the upload handlers, also message numbers of KivMsgDM.ini.
inline constexpr std::int32_t kAppendInUse = 8003;
inline constexpr std::int32_t kAppendFailed = 8004;

inline constexpr std::u16string_view kUploadPlaceholder = u"$UPDATE_NUMBER          ";

enum class LineForm { Narrow, Utf16 };

// Copies source's lines to destination, each with its placeholders replaced by one update
// number, and counts them; 0, or -1 when a write fails.
int fcopy(std::FILE* destination, std::FILE* source, std::int32_t& count, LineForm form);

// Appends to PC files run one at a time, from requests and uploads alike: an upload's merged copy
// must not miss a line a request appended meanwhile.
std::mutex& AppendLock();

// Appends the data file's lines to target (mode holding "w": the target starts anew), creating
// the target and its folders when missing; deletes the data file on success. 0 or kAppendFailed
// (the target then as it was).
std::int32_t AppendFile(CKivDBLog& log, const std::u16string& target, const std::u16string& dataFile,
                        std::u16string_view mode, std::int32_t& ok, std::int32_t& err);
std::int32_t AppendFileW(CKivDBLog& log, const std::u16string& target, const std::u16string& dataFile,
                         std::u16string_view mode, std::int32_t& ok, std::int32_t& err);

// Whether another holder keeps the file open for writing (a read-only file counts as in use); a
// missing path or a folder is not in use.
bool KivDB__IsFileLock(const std::u16string& path);

struct AppendUpload {
  CKivDBLog& log;
  bool openCheck = true;
  std::u16string programFolder;
  std::vector<std::u16string> appendRoots;  // the only folders an upload may append in
  // The journal of appends (Windows path), which makes an upload's append happen once however
  // often its pair is processed; empty: none.
  std::u16string journal;
  // Given the pair's digest in the journal once the pair was read; null: not wanted.
  std::u16string* digest = nullptr;
};

// The upload handlers: target ARG1 and mode ARG2 of the header's [DATA], the open check, then
// the append. 0, kAppendInUse, or kAppendFailed (also for a target outside the append folders).
std::int32_t FileAppend(const AppendUpload& upload, const std::u16string& headerPath, const std::u16string& dataFile,
                        std::int32_t& ok, std::int32_t& err);
std::int32_t FileAppendW(const AppendUpload& upload, const std::u16string& headerPath,
                         const std::u16string& dataFile, std::int32_t& ok, std::int32_t& err);

}  // namespace kiv::db
