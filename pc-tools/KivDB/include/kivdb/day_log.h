// The data server's day log: one UTF-16LE file per local day in the log folder, and the pending
// text that requests and start/stop add to and that goes out below the next entry. Requests run
// on several threads: each gathers its lines in a RequestLog of its own and adds them as one
// block when it ends, so that the lines of one request stay together.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

namespace kiv::db {

// Lines of one request, formatted as the pending text holds them (TAB, text, passwords masked).
class RequestLog {
 public:
  void AddLog(const char16_t* format, ...);
  const std::u16string& Text() const { return text_; }
  void Clear() { text_.clear(); }
  void Append(const RequestLog& other) { text_ += other.text_; }

 private:
  std::u16string text_;
};

class CKivDBLog {
 public:
  // Pending text beyond this many characters goes out under an entry of its own, so a server
  // that only serves requests neither grows without end nor loses its lines.
  static constexpr std::size_t kPendingFlushChars = 65536;

  void SetFolder(std::u16string folder);
  std::u16string Folder() const;

  // Appends TAB and the formatted text to the pending text. Passwords of connection strings are
  // masked; a long text is kept whole.
  void AddLog(const char16_t* format, ...);
  // Writes one entry line "yyyy/mm/dd hh:mm:ss text" to today's file (FF FE first when the file
  // is empty), then the pending text with CR LF line ends; keeps the pending text when the file
  // cannot be opened.
  void WriteLog(const char16_t* format, ...);
  // Adds the lines of a request that has ended.
  void AddBlock(const RequestLog& lines);
  // Writes the pending text, if any, under the entry text given.
  void FlushPending(const char16_t* entry);

  std::u16string Pending() const;

 private:
  void AddPendingLocked(const std::u16string& text);
  void WriteLocked(const std::u16string& entry);

  mutable std::mutex mutex_;
  std::u16string folder_;
  std::u16string pending_;
};

}  // namespace kiv::db
