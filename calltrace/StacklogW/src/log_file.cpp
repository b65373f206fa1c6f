#include "log_file.h"

#include <array>
#include <bit>

#include "calltrace/stacklog.h"
#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/text/text.h"
#include "platform/process/thread.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"

namespace kiv::calltrace {
namespace {

static_assert(std::endian::native == std::endian::little, "the log file is UTF-16LE");

constexpr std::array<const char16_t*, 7> kWeekdays{u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
constexpr char16_t kByteOrderMark = 0xFEFF;

}  // namespace

std::FILE* LogFile::Open(const char* mode) {
  auto host = folder_.HostPathOf(path_);
  if (!host) return nullptr;
  return std::fopen(host->c_str(), mode);
}

void LogFile::Put(std::FILE* f, std::u16string_view text) {
  std::fwrite(text.data(), sizeof(char16_t), text.size(), f);
}

bool LogFile::IsEmpty(std::FILE* f) {
  std::fseek(f, 0, SEEK_END);
  return std::ftell(f) == 0;
}

std::u16string LogFile::Header() {
  win::SYSTEMTIME t;
  win::GetLocalTime(&t);
  std::u16string when = kiv::text::Format(u"%4d/%02d/%02d(%s) %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay,
                                          kWeekdays[t.wDayOfWeek % 7], t.wHour, t.wMinute, t.wSecond);
  return kiv::text::Format(u"%s [%s]", u"[NELVO Stacklog Ver.2.01]", when.c_str());
}

void LogFile::SetMode(char16_t mode) {
  mode_ = mode;
  if (mode == u'A') {
    Close();
  } else if (mode == u'B' && keptOpen_ == nullptr) {
    keptOpen_ = Open("ab");
    if (keptOpen_ != nullptr && IsEmpty(keptOpen_)) Put(keptOpen_, {&kByteOrderMark, 1});
  }
}

void LogFile::StartKeptOpen() {
  Close();
  keptOpen_ = Open("wb");
  if (keptOpen_ == nullptr) return;
  Put(keptOpen_, {&kByteOrderMark, 1});
  Put(keptOpen_, Header());
  headerWritten_ = true;
}

void LogFile::Write(std::u16string_view text) {
  if (mode_ == u'B') {
    if (keptOpen_ != nullptr) Put(keptOpen_, text);
    return;
  }
  if (!headerWritten_) {
    // The first text of a process (or after a reset) replaces the previous run's log.
    std::FILE* f = Open("wb");
    headerWritten_ = true;  // even on failure: the next text tries to append
    if (f == nullptr) {
      ReportOpenFailure(u"_tfopen( %s, wt) Error");
      return;
    }
    Put(f, {&kByteOrderMark, 1});
    Put(f, Header());
    Put(f, text);
    std::fclose(f);
    return;
  }
  std::FILE* f = Open("ab");
  if (f == nullptr) {
    ReportOpenFailure(u"_tfopen( %s, at) Error");
    return;
  }
  if (IsEmpty(f)) Put(f, {&kByteOrderMark, 1});
  Put(f, text);
  std::fclose(f);
}

void LogFile::ReportOpenFailure(const char16_t* format) {
  // Every traced call writes: a log that cannot be opened would otherwise raise a box per line.
  if (failureShown_) return;
  failureShown_ = true;
  mprintf(format, path_.c_str());
}

void LogFile::Flush() {
  if (keptOpen_ != nullptr) std::fflush(keptOpen_);
}

void LogFile::Close() {
  if (keptOpen_ != nullptr) std::fclose(keptOpen_);
  keptOpen_ = nullptr;
}

}  // namespace kiv::calltrace
