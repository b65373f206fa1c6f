/*
 * Passes each request to the link library in the same way: note the operation, turn the text into
 * ANSI, make the call through Called, and return the library's code unchanged. Called adds the
 * tracing and the pauses around the call. Reading the status or the last error does not change the
 * noted operation, so operation() still names the command that was started. SetScript does more
 * than the rest, as it first writes a prepared copy of the script into the program folder.
 */
#include "kivzly/kiv_zly.h"

#include <cstdio>
#include <cstring>

#include "calltrace/stacklog.h"
#include "kivzly/zly_texts.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/windows/msgbox.h"

namespace kiv::kivzly {
namespace {

constexpr const char16_t* kSource = u"KivZLY";

std::string Ansi(const std::u16string& text) { return kiv::codepage::Utf16ToAnsi(text); }

// Zero-length sleeps around every call give the library's threads the processor. `after` adds
// what the call read to its result line.
template <class Call, class After>
std::int32_t Called(const char16_t* function, const std::u16string& arguments, Call call, After after) {
  if (g_bStacklog) log_class_start(kSource, __LINE__, nullptr, function, u"%s", arguments.c_str());
  win::Sleep(0);
  const std::int32_t result = call();
  win::Sleep(0);
  if (g_bStacklog) {
    log_end(kSource, __LINE__, u"0x%08x", static_cast<unsigned>(result));
    // Runs only while tracing is on, so it may log but must not do anything the caller relies on.
    after();
  }
  return result;
}

template <class Call>
std::int32_t Called(const char16_t* function, const std::u16string& arguments, Call call) {
  return Called(function, arguments, call, [] {});
}

// The text of a fixed field of the library's records, which need not end inside the field.
template <std::size_t N>
std::u16string FieldText(const char (&field)[N]) {
  // strnlen stops at N, so a field filled to its last byte is read whole and not beyond.
  return kiv::codepage::AnsiToUtf16(std::string_view(field, strnlen(field, N)));
}

void TraceStatus(const zly::ZlyStatusRecord& r) {
  log_printf(kSource, __LINE__, u" : status=%u, function=%u, filename=%s, %u/%u, %u/%u", r.status, r.function,
             FieldText(r.filename).c_str(), r.total_done, r.total_count, r.data_done, r.data_total);
}

}  // namespace

std::u16string ProgramFolderText() {
  const auto folder = kiv::process::ProgramFolder();
  // When the folder has no Windows form, the host path is used as it is.
  std::u16string text = kiv::machine::ToWindowsPath(folder).value_or(kiv::text::Utf8ToUtf16(folder.string()));
  // The separator follows the kind of path: /opt/kiv gets a slash, C:\Kiv a backslash. The result
  // is never empty, which SetScript needs when it cuts the last character.
  if (text.empty() || (text.back() != u'\\' && text.back() != u'/')) text += text.starts_with(u"/") ? u'/' : u'\\';
  return text;
}

CKivZLY::CKivZLY() = default;

std::int32_t CKivZLY::Init(win::HWND window, win::UINT message) {
  // Set before the call, here and in the other operations, so a notification that arrives while
  // the library is still working already finds the right value.
  operation_ = kInit;
  // Starts from a fresh block, so nothing from an earlier Init remains.
  init_ = ZlyInitParams{};
  init_.inter_face = ZLY_IF_USB;
  init_.hwnd = window;
  init_.message = message;
  init_.retcode = 62721;
  init_.cmd_run_wait_tout = 10;
  init_.cmd_req_wait_tout = 10;
  init_.retry_count = 3;
  init_.child_through = 1;
  init_.max_send_size = 2032;
  // A path longer than the field is cut, and the field still ends in a zero.
  std::snprintf(init_.path, sizeof init_.path, "%s", Ansi(ProgramFolderText()).c_str());
  return Called(u"ZLYInit", InterfaceText(init_.inter_face),
                [&] { return ZLYInit(&init_, nullptr, 0, 0, nullptr, 0, 0, 0, 0, nullptr, 5); });
}

std::int32_t CKivZLY::DeInit() {
  operation_ = kDeInit;
  return Called(u"ZLYDeInit", u"void", [] { return ZLYDeInit(); });
}

std::int32_t CKivZLY::Open() {
  operation_ = kOpen;
  return Called(u"ZLYOpen", u"1", [&] { return ZLYOpen(port_); });
}

std::int32_t CKivZLY::Close() {
  operation_ = kClose;
  const std::int32_t r = Called(u"ZLYClose", u"1", [&] { return ZLYClose(port_); });
  // With the name forgotten, the next SetScript does not delete that file first but writes to the
  // same name again.
  preparedScript_.clear();  // the file stays
  return r;
}

std::int32_t CKivZLY::EndSession() {
  operation_ = kEndSession;
  return Called(u"ZLYEndSession", u"1", [&] { return ZLYEndSession(port_, nullptr); });
}

std::int32_t CKivZLY::RecvFile(const std::u16string& terminalFile, const std::u16string& pcFolder) {
  operation_ = kRecvFile;
  std::u16string folder = pcFolder;
  // Makes sure of a closing backslash: C:\Data becomes C:\Data\, and an empty folder becomes a
  // single backslash.
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';
  // The library quotes names itself: the option 2 asks for the receive's overwrite.
  const std::string terminal = Ansi(terminalFile);
  // Both ANSI strings are locals so that the pointers given to the library stay valid for the
  // whole call.
  const std::string pc = Ansi(folder);
  return Called(u"ZLYFileRecv", terminalFile + u", " + folder,
                [&] { return ZLYFileRecv(port_, 2, terminal.c_str(), pc.c_str()); });
}

std::int32_t CKivZLY::SetScript(const std::u16string& scriptName) {
  operation_ = kSetScript;
  // Removes the copy made by an earlier call before the new one is written under the same name.
  if (!preparedScript_.empty()) {
    win::DeleteFile(preparedScript_.c_str());
    preparedScript_.clear();
  }
  const std::u16string folder = ProgramFolderText();
  std::u16string source = kiv::path::Append(folder, scriptName);
  preparedScript_ = folder + u"~Kiv.scr";
  // Works on a copy, so the owner's macros stay untouched. Whatever programFolder they hold is
  // replaced by the actual folder.
  ScriptMacros values = macros;
  values.programFolder = folder.substr(0, folder.size() - 1);
  ReplaceScript(source, preparedScript_, values);
  // Only the bare name is passed. The script lies in the program folder, the same one that Init
  // puts into init_.path.
  const std::int32_t r = Called(u"ZLYSetScript", u"1, ~Kiv.scr", [&] { return ZLYSetScript(port_, "~Kiv.scr"); });
  // The message comes in addition to the result: the caller still receives the code.
  if (r != 0) win::MessageBox(0, u"ZLYSetScript Error!", u"KivInst", 0);
  return r;
}

std::int32_t CKivZLY::GetFileInfo(const std::u16string& pattern, zly::ZlyFileInfo* answers) {
  operation_ = kGetFileInfo;
  const std::string text = Ansi(pattern);
  return Called(
      u"ZLYGetFileInfo", pattern, [&] { return ZLYGetFileInfo(port_, text.c_str(), answers); },
      [&] {
        // The null test protects the log line alone; the library receives the pointer as it came.
        // Only the first answer is logged.
        if (answers != nullptr)
          log_printf(kSource, __LINE__, u" : filename=%s, size=%d", FieldText(answers[0].name).c_str(),
                     static_cast<int>(answers[0].size));
      });
}

std::int32_t CKivZLY::ReadStatus(std::uint32_t* status, std::uint32_t* function) {
  zly::ZlyStatusRecord record;
  const std::int32_t r =
      Called(u"ZLYReadStatus", u"1", [&] { return ZLYReadStatus(port_, &record); }, [&] { TraceStatus(record); });
  // Both outputs are optional and are written whatever the call returned, so check the result
  // before using them.
  if (status != nullptr) *status = record.status;
  if (function != nullptr) *function = record.function;
  return r;
}

std::int32_t CKivZLY::GetFileStatus(std::u16string* fileName, std::uint32_t* done, std::uint32_t* total,
                                    std::u16string* percent) {
  zly::ZlyStatusRecord record;
  const std::int32_t r =
      Called(u"ZLYReadStatus", u"1", [&] { return ZLYReadStatus(port_, &record); }, [&] { TraceStatus(record); });
  if (fileName != nullptr) *fileName = kiv::codepage::AnsiToUtf16(record.filename);
  if (done != nullptr) *done = record.data_done;
  if (total != nullptr) *total = record.data_total;
  if (percent != nullptr) {
    percent->clear();
    if (record.data_total != 0) {
      // Widened to 64 bits before multiplying, as 32 bits would overflow above 42,949,672 bytes.
      // The division rounds down: 999 of 1000 gives 99%, and 100% appears only when done reaches
      // the total. A total of 0 never gets here and leaves the text empty.
      const std::uint64_t value = static_cast<std::uint64_t>(record.data_done) * 100 / record.data_total;
      *percent = kiv::text::Utf8ToUtf16(std::to_string(value) + "%");
    }
  }
  return r;
}

std::int32_t CKivZLY::ReadErrStat() {
  zly::ZlyErrStatRecord record;
  const std::int32_t r = Called(
      u"ZLYReadErrStat", u"1", [&] { return ZLYReadErrStat(port_, &record); },
      [&] {
        log_printf(kSource, __LINE__,
                   u" : side=%d, command=%d, category=0x%02X, detail=0x%02X, func_name=%s, last_error=0x%08x(%d)",
                   record.side, record.command, record.category, record.detail, FieldText(record.fName).c_str(),
                   record.lastErr, static_cast<int>(record.lastErr));
      });
  // Stored whatever the call returned, and kept for lastError() until the next ReadErrStat.
  lastError_ = record;
  return r;
}

}  // namespace kiv::kivzly
