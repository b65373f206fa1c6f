#include "kivdb/day_log.h"

#include <algorithm>
#include <cstdarg>

#include "platform/files/files.h"
#include "platform/codepage/format.h"
#include "platform/base/handles.h"
#include "platform/files/pathstr.h"
#include "platform/text/secret.h"
#include "platform/clock/systemtime.h"
#include "platform/text/utf16le.h"

namespace kiv::db {
namespace {

// Every CR LF and lone LF becomes CR LF; the text ends with CR LF.
std::u16string WithCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    if (text[i] == u'\n') {
      out += u"\r\n";
    } else {
      out += text[i];
    }
  }
  if (out.size() < 2 || out.compare(out.size() - 2, 2, u"\r\n") != 0) out += u"\r\n";
  return out;
}

// Passwords masked piece by piece: a masked value ends at the latest with its line or field, so
// the line end and the lines after it stay.
std::u16string Masked(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of(u"\t\r\n", start), text.size());
    out += kiv::secret::MaskSecrets(text.substr(start, end - start));
    if (end == text.size()) break;
    out += text[end];
    start = end + 1;
  }
  return out;
}

}  // namespace

void RequestLog::AddLog(const char16_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::u16string text = kiv::text::FormatV(format, ap);
  va_end(ap);
  text_ += u'\t';
  text_ += Masked(text);
}

void CKivDBLog::SetFolder(std::u16string folder) {
  const std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

std::u16string CKivDBLog::Folder() const {
  const std::lock_guard lock(mutex_);
  return folder_;
}

std::u16string CKivDBLog::Pending() const {
  const std::lock_guard lock(mutex_);
  return pending_;
}

void CKivDBLog::AddLog(const char16_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::u16string text = kiv::text::FormatV(format, ap);
  va_end(ap);
  const std::lock_guard lock(mutex_);
  AddPendingLocked(u'\t' + Masked(text));
}

void CKivDBLog::AddBlock(const RequestLog& lines) {
  const std::lock_guard lock(mutex_);
  AddPendingLocked(lines.Text());
}

void CKivDBLog::AddPendingLocked(const std::u16string& text) {
  pending_ += text;
  if (pending_.size() > kPendingFlushChars) WriteLocked(u"KivDB requests");
}

void CKivDBLog::WriteLog(const char16_t* format, ...) {
  va_list ap;
  va_start(ap, format);
  const std::u16string text = kiv::text::FormatV(format, ap);
  va_end(ap);
  const std::lock_guard lock(mutex_);
  WriteLocked(Masked(text));
}

void CKivDBLog::FlushPending(const char16_t* entry) {
  const std::lock_guard lock(mutex_);
  if (!pending_.empty()) WriteLocked(entry);
}

void CKivDBLog::WriteLocked(const std::u16string& entry) {
  win::SYSTEMTIME now;
  win::GetLocalTime(&now);
  const std::u16string name =
      kiv::text::Format(u"%04d%02d%02d_KivDB.log", now.wYear, now.wMonth, now.wDay);
  const std::u16string path = kiv::path::Combine(folder_, name);
  const win::HANDLE file = win::CreateFile(path.c_str(), win::GENERIC_WRITE, win::FILE_SHARE_READ, nullptr,
                                           win::OPEN_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return;
  std::string bytes;
  if (win::GetFileSize(file, nullptr) == 0) bytes = "\xFF\xFE";
  std::u16string text = kiv::text::Format(u"%04d/%02d/%02d %02d:%02d:%02d %s\r\n", now.wYear, now.wMonth, now.wDay,
                                          now.wHour, now.wMinute, now.wSecond, entry.c_str());
  if (!pending_.empty()) text += WithCrLf(pending_);
  bytes += kiv::utf16le::ToBytes(text);
  win::SetFilePointer(file, 0, nullptr, win::FILE_END);
  win::DWORD written = 0;
  const bool complete = win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr) &&
                        written == bytes.size();
  win::CloseHandle(file);
  if (complete) pending_.clear();
}

}  // namespace kiv::db
