#include "kivdb/file_append.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <memory>

#include "common/lang.h"
#include "kivdb/append_roots.h"
#include "kivdb/update_number.h"
#include "kivdb/upload_files.h"
#include "append_journal.h"
#include "applied_pairs.h"
#include "file_replace.h"
#include "platform/codepage/codepage.h"
#include "platform/files/files.h"
#include "platform/base/handles.h"
#include "platform/base/unique_fd.h"
#include "platform/machine/hostpath.h"
#include "platform/files/pathstr.h"
#include "platform/profile/profile.h"

namespace kiv::db {
namespace {

constexpr std::size_t kLineUnits = 2047;

// fcopy's own numbers: the ODBC wrapper keeps a generator of its own.
UpdateNumberGenerator& AppendNumbers() {
  static UpdateNumberGenerator numbers;
  return numbers;
}

// One line of at most kLineUnits units, its line end kept; false at the end of the source. A
// narrow source is read as text: CR LF comes back as LF.
bool ReadLine(std::FILE* source, LineForm form, std::u16string& line) {
  line.clear();
  while (line.size() < kLineUnits) {
    int unit;
    if (form == LineForm::Narrow) {
      unit = std::fgetc(source);
      if (unit == EOF) break;
      if (unit == '\r') {
        const int next = std::fgetc(source);
        if (next == '\n') {
          unit = '\n';
        } else if (next != EOF) {
          std::ungetc(next, source);
        }
      }
    } else {
      const int low = std::fgetc(source);
      if (low == EOF) break;
      const int high = std::fgetc(source);
      if (high == EOF) break;  // half a unit at the end is dropped
      unit = low | high << 8;
    }
    line += static_cast<char16_t>(unit);
    if (unit == '\n') break;
  }
  return !line.empty();
}

bool WriteLine(std::FILE* destination, std::u16string_view line, LineForm form) {
  std::string bytes;
  for (const char16_t unit : line) {
    if (form == LineForm::Narrow) {
      if (unit == u'\n') bytes += '\r';
      bytes += static_cast<char>(unit);
    } else {
      bytes += static_cast<char>(unit & 0xFF);
      bytes += static_cast<char>(unit >> 8);
    }
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), destination) == bytes.size();
}

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::u16string& path, const char* mode) {
  const auto host = kiv::machine::ToHostPath(path);
  return File(host ? std::fopen(host->c_str(), mode) : nullptr);
}

unsigned StreamBits(const File& file) { return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(file.get())); }

// The pair an upload's append belongs to, for the journal of appends.
struct JournalStep {
  const AppendJournal& journal;
  std::u16string name;
  std::u16string digest;
};

enum class CopyMade { Made, NoName, NotJournaled, NotOpened };

// The merged copy of an append an upload journals. Its name goes into the journal before the
// file exists, so that a kill at any moment leaves no copy that the next run does not know of
// and sweep; the file is then made exclusively, and a name someone took meanwhile is given up in
// the journal before another is tried.
CopyMade MakeJournaledCopy(const JournalStep& step, const std::u16string& folder, char16_t (&copy)[win::MAX_PATH]) {
  static unsigned next = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid());  // AppendLock
  for (int attempt = 0; attempt < 64; ++attempt) {
    if (win::GetTempFileName(folder.c_str(), u"kiv", ++next % 0xFFFF + 1, copy) == 0) return CopyMade::NoName;
    const auto host = kiv::machine::ToHostPath(copy);
    if (!host) return CopyMade::NoName;
    std::error_code ec;
    if (std::filesystem::exists(*host, ec)) continue;
    if (!step.journal.Begin(step.name, step.digest, *host)) return CopyMade::NotJournaled;
    const kiv::UniqueFd made(::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (made) return CopyMade::Made;
    const int error = errno;
    if (!step.journal.Begin(step.name, step.digest, {})) return CopyMade::NotJournaled;
    if (error != EEXIST) return CopyMade::NotOpened;
  }
  return CopyMade::NoName;
}

std::int32_t Append(CKivDBLog& log, const std::u16string& target, const std::u16string& dataFile,
                    std::u16string_view mode, std::int32_t& ok, std::int32_t& err, LineForm form,
                    const JournalStep* step = nullptr) {
  ok = err = 0;
  const std::lock_guard appending(AppendLock());
  // The data file first: a data file that cannot be read leaves the target as it was, also in
  // mode "w".
  File data = Open(dataFile, "rb");
  if (!data) {
    log.AddLog(u"_tfsopen( %s, %s)=0x%08x\n", dataFile.c_str(), u"rb", 0u);
    return kAppendFailed;
  }
  const bool fresh = mode.find(u'w') != std::u16string_view::npos ||
                     win::GetFileAttributes(target.c_str()) == win::INVALID_FILE_ATTRIBUTES;
  if (fresh) win::MakeSureDirectoryPathExists(kiv::codepage::Utf16ToAnsi(target).c_str());
  std::u16string folder = target;
  win::PathRemoveFileSpec(folder.data());
  folder.resize(std::char_traits<char16_t>::length(folder.c_str()));
  if (folder.empty()) folder = u".";
  char16_t newFile[win::MAX_PATH] = {};
  File merged;
  if (step == nullptr) {
    if (win::GetTempFileName(folder.c_str(), u"kiv", 0, newFile) == 0) {
      log.AddLog(u"GetTempFileName( %s)=0\n", folder.c_str());
      return kAppendFailed;
    }
    merged = Open(newFile, "wb");
  } else if (const CopyMade made = MakeJournaledCopy(*step, folder, newFile); made != CopyMade::Made) {
    if (made == CopyMade::NoName) log.AddLog(u"GetTempFileName( %s)=0\n", folder.c_str());
    if (made == CopyMade::NotJournaled) log.AddLog(u"Journal of appends( %s): not written\n", newFile);
    if (made == CopyMade::NotOpened) log.AddLog(u"_tfsopen( %s, %s)=0x%08x\n", newFile, u"wb", 0u);
    return kAppendFailed;
  } else {
    merged = Open(newFile, "wb");
  }
  const auto hostNew = kiv::machine::ToHostPath(newFile);
  File old = fresh ? File() : Open(target, "rb");
  const auto fail = [&](const char16_t* format, unsigned a, unsigned b, int r) {
    log.AddLog(format, a, b, r);
    merged.reset();
    win::DeleteFile(newFile);
    return kAppendFailed;
  };
  if (!merged || (!fresh && !old)) {
    log.AddLog(u"_tfsopen( %s, %s)=0x%08x\n", merged ? target.c_str() : newFile, merged ? u"rb" : u"wb", 0u);
    merged.reset();
    win::DeleteFile(newFile);
    return kAppendFailed;
  }
  // The data file's own byte-order mark is not copied (a file without one keeps its first
  // character); the target's leads its first line, and a new target gets one.
  if (form == LineForm::Utf16) {
    const int low = std::fgetc(data.get());
    const int high = std::fgetc(data.get());
    if (!(low == 0xFF && high == 0xFE)) std::rewind(data.get());
    if (fresh && std::fputs("\xFF\xFE", merged.get()) == EOF) return fail(u"fputs( 0x%08x, 0x%08x)=%d\n", 0, 0, EOF);
  }
  std::int32_t copied = 0;
  if (old) {
    if (const int r = fcopy(merged.get(), old.get(), copied, form); r != 0)
      return fail(u"1:fcopy( 0x%08x, 0x%08x)=%d\n", StreamBits(merged), StreamBits(old), r);
  }
  if (const int r = fcopy(merged.get(), data.get(), ok, form); r != 0)
    return fail(u"2:fcopy( 0x%08x, 0x%08x)=%d\n", StreamBits(merged), StreamBits(data), r);
  const unsigned mergedBits = StreamBits(merged);
  const bool flushed = std::fflush(merged.get()) == 0 && ::fsync(::fileno(merged.get())) == 0;
  const int closed = std::fclose(merged.release());
  if (!flushed || closed != 0) {
    log.AddLog(u"fclose( 0x%08x)=%d\n", mergedBits, closed != 0 ? closed : -1);
    win::DeleteFile(newFile);
    return kAppendFailed;
  }
  data.reset();
  old.reset();
  // One rename puts the merged file in the target's place: readers see the old or the whole new
  // file, and there is no moment without the target.
  const auto hostTarget = kiv::machine::ToHostPath(target);
  // From the journal's line on, the rename alone decides whether the append happened.
  if (step != nullptr && !step->journal.Ready(step->name, step->digest, *hostNew, ok)) {
    log.AddLog(u"Journal of appends( %s): not written\n", newFile);
    win::DeleteFile(newFile);
    return kAppendFailed;
  }
  if (!hostNew || !hostTarget || ::rename(hostNew->c_str(), hostTarget->c_str()) != 0) {
    log.AddLog(u"MoveFile( %s, %s)=%d\n", newFile, target.c_str(), 0);
    win::DeleteFile(newFile);
    if (step != nullptr) step->journal.Forget(step->name);
    return kAppendFailed;
  }
  SyncFolderOf(*hostTarget);
  win::DeleteFile(dataFile.c_str());
  return 0;
}

std::u16string HeaderValue(const std::u16string& header, const char16_t* key) {
  char16_t value[1024] = {};
  win::GetPrivateProfileString(u"DATA", key, u"", value, 1024, header.c_str());
  return value;
}

std::int32_t UploadAppend(const AppendUpload& upload, const std::u16string& headerPath, const std::u16string& dataFile,
                          std::int32_t& ok, std::int32_t& err, LineForm form) {
  ok = err = 0;
  const std::u16string target = HeaderValue(headerPath, u"ARG1");
  const std::u16string mode = HeaderValue(headerPath, u"ARG2");
  // A header comes from a terminal: its target may only name a file in an append folder.
  if (!IsInsideAppendRoots(target, upload.appendRoots)) {
    upload.log.AddLog(u"Refused FILE_APPEND( %s): outside the append folders\n", target.c_str());
    return kAppendFailed;
  }
  if (upload.openCheck) {
    const std::u16string checked =
        !target.empty() && target[0] == u'.' ? kiv::path::Combine(upload.programFolder, target) : target;
    if (KivDB__IsFileLock(checked)) {
      upload.log.AddLog(u"%s\n", kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kAppendInUse).c_str());
      return kAppendInUse;
    }
  }
  // A data file cut short is refused (the terminal keeps its copy); one that cannot be read fails
  // as the append's own open does.
  std::string bytes;
  if (CheckDataFileWhole(dataFile, form == LineForm::Utf16, &bytes) == DataFileRead::Torn) {
    upload.log.AddLog(u"Refused data file( %s): its last line has no line end\n", dataFile.c_str());
    return kUploadNoDataFile;
  }
  if (upload.journal.empty()) return Append(upload.log, target, dataFile, mode, ok, err, form);
  const auto journalFile = kiv::machine::ToHostPath(upload.journal);
  if (!journalFile) return kAppendFailed;
  const AppendJournal journal(*journalFile);
  const JournalStep step{journal, std::u16string(kiv::path::FindFileName(dataFile)), PairDigestOf(dataFile, bytes)};
  if (upload.digest != nullptr) *upload.digest = step.digest;
  if (const std::optional<std::int32_t> appended = journal.Applied(step.name, step.digest)) {
    // Appended by an earlier run whose result never reached the terminal: reported, not appended again.
    ok = *appended;
    upload.log.AddLog(u"Appended before( %s): %d lines, reported from the journal of appends\n", step.name.c_str(), ok);
    return 0;
  }
  return Append(upload.log, target, dataFile, mode, ok, err, form, &step);
}

}  // namespace

std::mutex& AppendLock() {
  static std::mutex lock;
  return lock;
}

int fcopy(std::FILE* destination, std::FILE* source, std::int32_t& count, LineForm form) {
  std::u16string line;
  while (ReadLine(source, form, line)) {
    const std::u16string number = AppendNumbers().Next();
    for (std::size_t at = line.find(kUploadPlaceholder); at != std::u16string::npos;
         at = line.find(kUploadPlaceholder, at + number.size())) {
      line.replace(at, kUploadPlaceholder.size(), number);
    }
    if (!WriteLine(destination, line, form)) return -1;
    ++count;
  }
  return 0;
}

std::int32_t AppendFile(CKivDBLog& log, const std::u16string& target, const std::u16string& dataFile,
                        std::u16string_view mode, std::int32_t& ok, std::int32_t& err) {
  return Append(log, target, dataFile, mode, ok, err, LineForm::Narrow);
}

std::int32_t AppendFileW(CKivDBLog& log, const std::u16string& target, const std::u16string& dataFile,
                         std::u16string_view mode, std::int32_t& ok, std::int32_t& err) {
  return Append(log, target, dataFile, mode, ok, err, LineForm::Utf16);
}

bool KivDB__IsFileLock(const std::u16string& path) {
  const win::DWORD attributes = win::GetFileAttributes(path.c_str());
  if (attributes == win::INVALID_FILE_ATTRIBUTES || (attributes & win::FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  const win::HANDLE file =
      win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return true;
  win::CloseHandle(file);
  return false;
}

std::int32_t FileAppend(const AppendUpload& upload, const std::u16string& headerPath, const std::u16string& dataFile,
                        std::int32_t& ok, std::int32_t& err) {
  return UploadAppend(upload, headerPath, dataFile, ok, err, LineForm::Narrow);
}

std::int32_t FileAppendW(const AppendUpload& upload, const std::u16string& headerPath,
                         const std::u16string& dataFile, std::int32_t& ok, std::int32_t& err) {
  return UploadAppend(upload, headerPath, dataFile, ok, err, LineForm::Utf16);
}

}  // namespace kiv::db
