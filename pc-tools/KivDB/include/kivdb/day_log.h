// The data server's day log: one UTF-16LE file per local day in the log folder, and the pending
// text that requests and start/stop add to and that goes out below the next entry.
#pragma once

#include <cstddef>
#include <string>

namespace kiv::db {

class CKivDBLog {
 public:
  // Pending text beyond this many characters goes out under an entry of its own, so a server
  // that only serves requests neither grows without end nor loses its lines.
  static constexpr std::size_t kPendingFlushChars = 65536;

  void SetFolder(std::u16string folder) { folder_ = std::move(folder); }
  const std::u16string& Folder() const { return folder_; }

  // Appends TAB and the formatted text to the pending text. Passwords of connection strings are
  // masked; a long text is kept whole.
  void AddLog(const char16_t* format, ...);
  // Writes one entry line "yyyy/mm/dd hh:mm:ss text" to today's file (FF FE first when the file
  // is empty), then the pending text with CR LF line ends; keeps the pending text when the file
  // cannot be opened.
  void WriteLog(const char16_t* format, ...);
  // Writes the pending text, if any, under the entry text given.
  void FlushPending(const char16_t* entry);

  const std::u16string& Pending() const { return pending_; }

 private:
  void Write(const std::u16string& entry);

  std::u16string folder_;
  std::u16string pending_;
};

}  // namespace kiv::db
