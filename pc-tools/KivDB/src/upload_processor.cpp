#include "kivdb/upload_processor.h"

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <map>

#include "common/exec.h"
#include "common/lang.h"
#include "dlg_trace.h"
#include "kivdb/file_append.h"
#include "kivdb/file_source_delete.h"
#include "kivdb/message_numbers.h"
#include "kivdb/upload_files.h"
#include "kivtrigger/close_with_code.h"
#include "platform/codepage/format.h"
#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "platform/files/pathstr.h"
#include "platform/machine/hostpath.h"
#include "platform/profile/profile.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "insert_batch.h"
#include "request_unit.h"
#include "serial_worker.h"
#include "source_writer.h"
#include "statement_plan.h"
#include "upload_unit.h"
#include "applied_pairs.h"
#include "append_journal.h"

namespace kiv::db {

struct CKivDBUpload::Context {
  UploadSettings settings;
  std::array<std::u16string, kUploadTextLast - kUploadTextFirst + 1> msg;  // texts of messages 8005 to 8014
  const std::u16string& Msg(std::int32_t number) const { return msg[static_cast<std::size_t>(number - kUploadTextFirst)]; }
};

namespace {

constexpr std::uint32_t kLastNaviFileNo = 99999999;
constexpr std::size_t kAddPathChars = 259;

// The file's bytes written anew: FF FE and the text.
bool WriteUtf16File(const std::u16string& path, std::u16string_view text) {
  win::DeleteFile(path.c_str());
  const win::HANDLE file =
      win::CreateFile(path.c_str(), win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL, 0);
  if (file == win::INVALID_HANDLE_VALUE) return false;
  const std::string bytes = "\xFF\xFE" + kiv::utf16le::ToBytes(text);
  win::DWORD written = 0;
  const bool ok = win::WriteFile(file, bytes.data(), static_cast<win::DWORD>(bytes.size()), &written, nullptr) &&
                  written == bytes.size();
  win::CloseHandle(file);
  return ok;
}

using KeyValues = std::vector<std::pair<std::u16string, std::u16string>>;

// The keys written in one update of the file, as the calls one by one would leave it. A value
// with a line break would be refused alone: then each key is written by itself.
void WriteKeys(const std::u16string& path, const char16_t* section, const KeyValues& keys) {
  const bool whole = std::none_of(keys.begin(), keys.end(), [](const auto& key) {
    return key.second.find_first_of(u"\r\n") != std::u16string::npos;
  });
  if (whole) {
    kiv::profile::WriteStrings(path.c_str(), section, keys);
    return;
  }
  for (const auto& [key, value] : keys) win::WritePrivateProfileString(section, key.c_str(), value.c_str(), path.c_str());
}

// ADDPATH names one folder below the upload folder, and a pair one file in it: a plain name,
// never a path that leaves it.
bool IsPlainFolderName(std::u16string_view name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/:*?\"<>|") == std::u16string_view::npos;
}

// The journal of the uploads' appends, beside the program.
std::u16string AppendJournalPath(const UploadSettings& settings) {
  return kiv::path::Combine(settings.programFolder, u"KivDBAppended.txt");
}


// The records of a data file and the pair's key in the data source's record of stored pairs;
// 8002 when it cannot be read or was cut short (the terminal then keeps its copy and sends it
// again).
std::int32_t ReadDataFile(RequestLog& log, const std::u16string& dataFile, RecordForm form, UploadRecords& records,
                          std::optional<AppliedKey>& applied) {
  std::string bytes;
  switch (ReadUploadRecords(dataFile, form, records, &bytes)) {
    case DataFileRead::Read:
      applied = AppliedKey{std::u16string(kiv::path::FindFileName(dataFile)), PairDigestOf(dataFile, bytes)};
      return 0;
    case DataFileRead::Unreadable:
      log.AddLog(u"_tfopen( %s, %s) = 0x%08x", dataFile.c_str(), u"rt", 0u);
      return kUploadNoDataFile;
    case DataFileRead::Torn:
      break;
  }
  log.AddLog(u"Refused data file( %s): its last line has no line end\n", dataFile.c_str());
  return kUploadNoDataFile;
}

}  // namespace

CKivDBUpload::CKivDBUpload(CKivDBLog& log, WriterPool& writers)
    : log_(log), writers_(writers), context_(std::make_shared<Context>()), worker_(std::make_unique<SerialWorker>()) {}

CKivDBUpload::~CKivDBUpload() { worker_.reset(); }

void CKivDBUpload::SetSettings(UploadSettings settings) {
  auto next = std::make_shared<Context>();
  next->settings = std::move(settings);
  for (std::int32_t n = kUploadTextFirst; n <= kUploadTextLast; ++n)
    next->msg[static_cast<std::size_t>(n - kUploadTextFirst)] = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(n);
  const std::lock_guard lock(mutex_);
  context_ = std::move(next);
}

std::shared_ptr<const CKivDBUpload::Context> CKivDBUpload::Current() const {
  const std::lock_guard lock(mutex_);
  return context_;
}

void CKivDBUpload::OnCmdUpdate(win::WPARAM wParam, win::LPARAM lParam) {
  worker_->Post([this, wParam, lParam] { Process(wParam, lParam); });
}

void CKivDBUpload::Drain() { worker_->Drain(); }

void CKivDBUpload::Process(win::WPARAM wParam, win::LPARAM lParam) {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnCmdUpdate", u"0x%08x, 0x%08x", static_cast<unsigned>(wParam),
                        static_cast<unsigned>(lParam));
  const std::shared_ptr<const Context> c = Current();
  const UploadSettings& s = c->settings;
  const auto bits = static_cast<std::uint32_t>(lParam);
  const std::uint32_t group = bits >> 16;
  const std::uint32_t terminal = bits & 0xFFFF;
  std::u16string folder = kiv::path::Combine(s.programFolder, s.pcOut);
  bool refused = false;
  const std::u16string trigger =
      kiv::path::Combine(s.programFolder, kiv::text::Format(u"KivDBUpdate_%08X.ini", static_cast<unsigned>(wParam)));
  if (win::GetFileAttributes(trigger.c_str()) != win::INVALID_FILE_ATTRIBUTES) {
    std::u16string addPath(kAddPathChars + 1, u'\0');
    addPath.resize(win::GetPrivateProfileString(u"COMMON", u"ADDPATH", u"", addPath.data(),
                                                static_cast<win::DWORD>(addPath.size()), trigger.c_str()));
    if (!addPath.empty() && !IsPlainFolderName(addPath)) {
      log_.AddLog(u"Refused ADDPATH( %s): not one folder name below the upload folder\n", addPath.c_str());
      refused = true;
    } else if (!addPath.empty()) {
      folder = kiv::path::Combine(folder, addPath);
      win::CreateDirectory(folder.c_str(), nullptr);
    }
  }
  if (!refused) {
    const std::u16string name = kiv::text::Format(u"%03d_%03d", group, terminal);
    const std::u16string result = kiv::path::Combine(folder, name + u".rst");
    if (!WriteUtf16File(result, u"[RESULT]\r\n")) log_.AddLog(u"CreateFile( %s)=0\n", result.c_str());
    std::vector<std::u16string> dataFiles;
    win::WIN32_FIND_DATA found;
    const std::u16string pattern = kiv::path::Combine(folder, name + u"_*.txt");
    if (const win::HANDLE find = win::FindFirstFile(pattern.c_str(), &found); find != win::INVALID_HANDLE_VALUE) {
      do {
        // A host name holding a separator of Windows path text would name a file elsewhere.
        if ((found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0 && IsPlainFolderName(found.cFileName))
          dataFiles.emplace_back(found.cFileName);
      } while (win::FindNextFile(find, &found));
      win::FindClose(find);
    }
    // Numbered in name order, so the result file is the same on every file system.
    std::sort(dataFiles.begin(), dataFiles.end(), [](const std::u16string& a, const std::u16string& b) {
      return kiv::text::ToUpper(a) < kiv::text::ToUpper(b);
    });
    // Appends that died before their rename leave merged copies: they go before anything runs.
    const auto journalFile = kiv::machine::ToHostPath(AppendJournalPath(s));
    const AppendJournal journal(journalFile.value_or(std::filesystem::path()));
    if (journalFile) journal.Recover();
    std::int32_t totalOk = 0;
    bool anyFailed = false;
    // What this upload holds of the terminal's pairs, and the sources its pairs went to.
    PendingPairs pending{name + u"_", {}};
    std::map<std::string, SourceTarget> targets;
    // The next pairs are read and handed to their writers while the earlier ones are applied,
    // so that the files share a commit; results are taken in name order. Read ahead are at most
    // as many pairs as a writer commits together, holding at most kRecordsAhead records (each
    // kept in memory, read and filled, until its result is written).
    constexpr std::size_t kPairsAhead = 64;
    constexpr std::size_t kRecordsAhead = std::size_t{1} << 18;
    const auto recordsOf = [](const PairWork& work) { return work.unit ? work.unit->Records() : 0; };
    std::deque<PairWork> ahead;
    std::size_t recordsAhead = 0;
    std::size_t started = 0;
    for (std::size_t r = 0; r < dataFiles.size();) {
      for (; started < dataFiles.size() && started < r + kPairsAhead && (ahead.empty() || recordsAhead < kRecordsAhead);
           ++started) {
        ahead.push_back(StartPair(*c, kiv::path::Combine(folder, dataFiles[started])));
        recordsAhead += recordsOf(ahead.back());
      }
      // The first pair waits for its commit; the pairs after it that are applied already go
      // with it, so that their result lines are written in one update of the result file.
      std::vector<PairWork> group;
      do {
        recordsAhead -= recordsOf(ahead.front());
        group.push_back(std::move(ahead.front()));
        ahead.pop_front();
        SettlePair(group.back());
      } while (!ahead.empty() && PairDone(ahead.front()));
      // The result lines are written only now, after the pairs' commit, and the pairs go after them.
      KeyValues lines;
      for (std::size_t g = 0; g < group.size(); ++g) {
        const PairWork& work = group[g];
        lines.emplace_back(kiv::text::Format(u"%02d", static_cast<int>(r + g + 1)),
                           kiv::text::Format(u"%d,%d,%d,%s", work.code, work.ok, work.err, dataFiles[r + g].c_str()));
      }
      WriteKeys(result, u"RESULT", lines);
      for (std::size_t g = 0; g < group.size(); ++g, ++r) {
        PairWork& work = group[g];
        LogPair(work);
        const std::u16string& file = dataFiles[r];
        const std::u16string dataPath = kiv::path::Combine(folder, file);
        if (work.code == 0) {
          totalOk += work.ok;
        } else {
          anyFailed = true;
          ExecNaviErrMsg(*c, file, work.code == kAppendInUse ? kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kAppendInUse) : u"",
                         work.ok);
        }
        std::u16string header = dataPath;
        kiv::path::RenameExtension(header, u".hdr");
        win::DeleteFile(header.c_str());
        win::DeleteFile(dataPath.c_str());
        // The record of the pair's being stored stays: the link program may die before it takes
        // the pair out of its source folder and hand the same copy over again.
        if (work.append) journal.Settle(file);
        pending.Add(file, work.unit && work.unit->Applied() ? work.unit->Applied()->digest : work.appendDigest);
        if (work.target) targets.emplace(WriterPool::KeyOf(*work.target), *work.target);
        log_.WriteLog(u"%s,%s=%6d,%s", (work.code == 0 ? c->Msg(8006) : c->Msg(8007)).c_str(), c->Msg(8008).c_str(),
                      work.ok, file.c_str());
      }
    }
    // Records of the terminal's pairs that this upload no longer holds are done with.
    if (journalFile) journal.Sweep(pending);
    for (const auto& [key, target] : targets) writers_.Submit(target, std::make_shared<ForgetSettled>(pending));
    // Headers without a data file are never processed: left here they would stay for ever.
    if (const win::HANDLE find = win::FindFirstFile(kiv::path::Combine(folder, name + u"_*.hdr").c_str(), &found);
        find != win::INVALID_HANDLE_VALUE) {
      do {
        std::u16string data = kiv::path::Combine(folder, found.cFileName);
        kiv::path::RenameExtension(data, u".txt");
        if ((found.dwFileAttributes & win::FILE_ATTRIBUTE_DIRECTORY) == 0 && IsPlainFolderName(found.cFileName) &&
            win::GetFileAttributes(data.c_str()) == win::INVALID_FILE_ATTRIBUTES)
          win::DeleteFile(kiv::path::Combine(folder, found.cFileName).c_str());
      } while (win::FindNextFile(find, &found));
      win::FindClose(find);
    }
    if (totalOk > 0 || !anyFailed)
      ExecNaviOkMsg(*c, kiv::text::Format(u"%s%d%s", c->Msg(8009).c_str(), totalOk, c->Msg(8010).c_str()));
  }
  // A refused ADDPATH processed nothing: the trigger must not end as a completed upload does.
  if (wParam != 0)
    kiv::trigger::CloseWithCode(static_cast<win::HWND>(wParam), kiv::trigger::kKivDBCmdTitle,
                                refused ? kAddPathRefused : 0);
  KIVDB_DLG_TRACE_END(u"%d", 0);
}

std::int32_t CKivDBUpload::OutFileToExcel(const std::u16string& dataFile, std::int32_t& ok, std::int32_t& err) {
  const std::shared_ptr<const Context> c = Current();
  PairWork work = StartPair(*c, dataFile);
  const std::int32_t code = SettlePair(work);
  LogPair(work);
  ok = work.ok;
  err = work.err;
  return code;
}

CKivDBUpload::PairWork CKivDBUpload::StartPair(const Context& c, const std::u16string& dataFile) {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OutFileToExcel", u"%s", dataFile.c_str());
  PairWork work;
  std::u16string headerPath = dataFile;
  kiv::path::RenameExtension(headerPath, u".hdr");
  const UploadHeader header = ReadUploadHeader(headerPath);
  if (header.end == 0) {
    work.lines.AddLog(u"%s\n", kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kUploadIncomplete).c_str());
    work.code = kUploadIncomplete;
  } else if (!header.overlong.empty()) {
    // A value cut to fit would run a statement nobody wrote.
    work.lines.AddLog(u"Refused header( %s): [DATA] %s holds more than %d characters\n", headerPath.c_str(),
                      header.overlong.c_str(), static_cast<int>(HeaderValueLimit(header.cmd)));
    work.code = kUploadIncomplete;
  } else {
    const std::u16string& cmd = header.cmd;
    if (cmd == u"ODBC_EXEC2" || cmd == u"ODBC_EXEC") {
      OdbcExec2(c, header, dataFile, false, work);
    } else if (cmd == u"FILE_APPEND" || cmd == u"FILE_APPEND_W") {
      // Appends run when their turn comes, in name order with the other pairs.
      work.append = [this, &c, headerPath, dataFile, wide = cmd == u"FILE_APPEND_W"](PairWork& w) {
        AppendUpload append{log_, c.settings.openCheck, c.settings.programFolder, c.settings.appendRoots,
                            AppendJournalPath(c.settings), &w.appendDigest};
        w.code = wide ? FileAppendW(append, headerPath, dataFile, w.ok, w.err)
                      : FileAppend(append, headerPath, dataFile, w.ok, w.err);
      };
    } else if (cmd == u"ODBC_EXEC2_W" || cmd == u"ODBC_EXEC_W") {
      OdbcExec2(c, header, dataFile, true, work);
    } else if (cmd == u"ODBC_SELECT_EXEC_W") {
      OdbcSelectExecW(c, header, dataFile, work);
    }
  }
  KIVDB_DLG_TRACE_END(u"%d", work.code);
  return work;
}

std::int32_t CKivDBUpload::SettlePair(PairWork& work) {
  if (work.append) {
    // An append logs as it runs: the pair's own lines go first.
    log_.AddBlock(work.lines);
    work.lines.Clear();
    work.append(work);
  }
  if (work.unit) {
    work.code = work.unit->Wait();
    work.ok = work.unit->Ok();
  }
  return work.code;
}

bool CKivDBUpload::PairDone(const PairWork& work) { return !work.append && (!work.unit || work.unit->Done()); }

void CKivDBUpload::LogPair(const PairWork& work) {
  log_.AddBlock(work.lines);
  if (work.unit) log_.AddBlock(work.unit->Lines());
}

namespace {

// What the SQL handlers share: the open check of the data source's file, its writer's target,
// and the unit run there.
struct SqlUpload {
  RequestLog& log;
  WriterPool& writers;
  const UploadSettings& settings;

  // 0, or 8003 when the file of the connection string's dbq is in use.
  std::int32_t OpenCheck(const std::u16string& connect) const {
    if (!settings.openCheck) return 0;
    std::u16string dbq = ConnectDbq(connect);
    if (!dbq.empty() && dbq[0] == u'.') dbq = kiv::path::Combine(settings.programFolder, dbq);
    if (!KivDB__IsFileLock(dbq)) return 0;
    log.AddLog(u"%s\n", kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kAppendInUse).c_str());
    return kAppendInUse;
  }

  // A statement as written (the header's first statement, a table delete): planned, or logged
  // as refused.
  bool Planned(const StatementPlanner& planner, SqlStatement& statement, std::u16string_view written) const {
    const Verdict verdict = planner.PlanStatement(statement);
    if (!verdict.allowed)
      log.AddLog(u"Refused statement( %s): %s\n", std::u16string(written).c_str(), verdict.why.c_str());
    return verdict.allowed;
  }

  // Hands the unit to the target's writer; 8103 (and no unit) when it takes no more.
  std::int32_t Submit(const SourceTarget& target, std::shared_ptr<UploadUnit>& unit) const {
    if (writers.Submit(target, unit)) return 0;
    unit.reset();
    return kOdbcConnect;
  }
};

}  // namespace

void CKivDBUpload::OdbcExec2(const Context& c, const UploadHeader& h, const std::u16string& dataFile, bool wide,
                             PairWork& work) {
  KIVDB_DLG_TRACE_START(wide ? u"CKivDBDlg::OdbcExec2W" : u"CKivDBDlg::OdbcExec2", u"%s", dataFile.c_str());
  const std::u16string& connect = h.args[0];
  const std::u16string& first = h.args[1];
  const SqlUpload sql{work.lines, writers_, c.settings};
  work.code = [&]() -> std::int32_t {
    if (const std::int32_t rc = sql.OpenCheck(connect); rc != 0) return rc;
    SourceTarget target;
    if (!ResolveSource(c.settings.map, connect, target)) {
      work.lines.AddLog(u"m_odbc.Connect( %s)=%d\n", connect.c_str(), kOdbcConnect);
      return kOdbcConnect;
    }
    const StatementPlanner planner(c.settings.statements, target);
    UploadPlan plan;
    plan.kind = UploadPlan::Kind::Exec;
    plan.statement = h.args[2];
    plan.connectionString = connect;
    plan.deleteText = first;
    if (StartsWithDelete(first)) {
      TableDelete del;
      if (const std::int32_t rc = ExcelDeleteRecord(c.settings.map, connect, first, del); rc != kDeleteOk) {
        work.lines.AddLog(u"ExcelDeleteRecord( %s, %s)=%d\n", connect.c_str(), first.c_str(), rc);
        work.lines.AddLog(u"%s\n", kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(rc).c_str());
        return rc;
      }
      // The delete is the first statement of the file's own unit: a failing record leaves the
      // table as it was.
      if (!sql.Planned(planner, del.statement, first)) return kOdbcExec;
      plan.tableDelete = std::move(del);
    }
    plan.joinInserts = JoinsInserts(target);
    const bool runsFirst = !plan.tableDelete && !first.empty();
    // The records are read and planned before anything runs: a template the policy refuses for
    // any record runs nothing, the first statement included.
    const std::int32_t read = ReadDataFile(work.lines, dataFile, wide ? RecordForm::WideOrBytes : RecordForm::Ansi,
                                           plan.records, plan.applied);
    if (read == 0) work.unit = std::make_shared<UploadUnit>(std::move(plan), planner);
    if (runsFirst && !(work.unit && work.unit->Refused())) {
      // Any other first statement runs once before the file's unit (the writer keeps their
      // order), in a unit of its own; its outcome is only logged.
      SqlStatement planned{first, {}};
      if (sql.Planned(planner, planned, first)) {
        auto unit = std::make_shared<RequestUnit>(
            std::vector<RequestStep>{RequestStep{RequestStep::Kind::Exec, std::move(planned), {}, 0, {}, first}},
            [this](RequestUnit& done, const UnitEnd&) { log_.AddBlock(done.Lines()); });
        writers_.Submit(target, unit);
      }
    }
    if (read != 0) return read;
    work.target = target;
    return sql.Submit(target, work.unit);
  }();
  KIVDB_DLG_TRACE_END(u"%d", work.code);
}

void CKivDBUpload::OdbcSelectExecW(const Context& c, const UploadHeader& h, const std::u16string& dataFile,
                                   PairWork& work) {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OdbcSelectExecW", u"%s", dataFile.c_str());
  const std::u16string& connect = h.args[0];
  const SqlUpload sql{work.lines, writers_, c.settings};
  work.code = [&]() -> std::int32_t {
    if (const std::int32_t rc = sql.OpenCheck(connect); rc != 0) return rc;
    SourceTarget target;
    if (!ResolveSource(c.settings.map, connect, target)) {
      work.lines.AddLog(u"m_odbc.Connect( %s)=%d\n", connect.c_str(), kOdbcConnect);
      return kOdbcConnect;
    }
    UploadPlan plan;
    plan.kind = UploadPlan::Kind::SelectExec;
    plan.statement = h.args[1];
    plan.onSuccess = h.args[2];
    plan.onFailure = h.args[3];
    if (const std::int32_t rc = ReadDataFile(work.lines, dataFile, RecordForm::WideOrBytes, plan.records,
                                             plan.applied);
        rc != 0)
      return rc;
    work.target = target;
    work.unit = std::make_shared<UploadUnit>(std::move(plan), StatementPlanner(c.settings.statements, target));
    return sql.Submit(target, work.unit);
  }();
  KIVDB_DLG_TRACE_END(u"%d", work.code);
}

std::u16string CKivDBUpload::NextNaviFile(const Context& c) {
  naviFileNo_ = naviFileNo_ >= kLastNaviFileNo ? 0 : naviFileNo_ + 1;
  return kiv::path::Combine(c.settings.programFolder, kiv::text::Format(u"KivNavi_%08d.txt", naviFileNo_));
}

void CKivDBUpload::ExecNaviErrMsg(const Context& c, const std::u16string& dataFile, const std::u16string& text,
                                  std::int32_t ok) {
  const std::u16string path = NextNaviFile(c);
  WriteUtf16File(path, u"");
  WriteKeys(
      path, u"DIALOG",
      {{u"TITLE", c.Msg(8005)},
       {u"TEXTCOLOR", u"000,000,000"},
       {u"BMP", u"KivNaviErr.bmp"},
       {u"BTNBMP", kiv::text::Format(u".\\%s\\btn_check.bmp",
                                     kiv::cmn::KivCmnPC_GetLangPath(c.settings.programFolder.c_str()).c_str())}});
  KeyValues message;
  int k = 1;
  const auto line = [&](const std::u16string& value) { message.emplace_back(kiv::text::Format(u"%02d", k++), value); };
  if (!c.Msg(8011).empty()) line(c.Msg(8011));
  // The data file's name without its extension and its GGG_TTT_ prefix.
  std::u16string shown = dataFile;
  kiv::path::RemoveExtension(shown);
  line(shown.size() > 8 ? shown.substr(8) : std::u16string());
  if (!c.Msg(8012).empty()) message.emplace_back(kiv::text::Format(u"%02d", k), c.Msg(8012));
  ++k;
  line(text);
  if (ok > 0) line(kiv::text::Format(u"%s%d%s", c.Msg(8013).c_str(), ok, c.Msg(8014).c_str()));
  WriteKeys(path, u"MESSAGE", message);
  std::u16string argument = path;
  kiv::path::QuoteSpaces(argument);
  kiv::cmn::Kiv_ExecNoWait(kiv::path::Combine(c.settings.programFolder, u"KivNavi.exe").c_str(), argument.c_str());
}

void CKivDBUpload::ExecNaviOkMsg(const Context& c, const std::u16string& text) {
  const std::u16string path = NextNaviFile(c);
  WriteUtf16File(path, u"");
  WriteKeys(path, u"DIALOG", {{u"TITLE", c.Msg(8005)}, {u"TEXTCOLOR", u"000,000,000"}, {u"BMP", u"KivNaviInfo.bmp"}});
  WriteKeys(path, u"MESSAGE", {{u"01", text}});
  std::u16string argument = path;
  kiv::path::QuoteSpaces(argument);
  kiv::cmn::Kiv_ExecNoWait(kiv::path::Combine(c.settings.programFolder, u"KivNavi.exe").c_str(), argument.c_str());
}

}  // namespace kiv::db
