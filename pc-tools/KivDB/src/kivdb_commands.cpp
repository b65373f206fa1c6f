#include "kivdb/kivdb_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "common/lang.h"
#include "dlg_trace.h"
#include "kivdb/append_roots.h"
#include "kivdb/file_append.h"
#include "kivdb/file_source_delete.h"
#include "kivdb/request_reader.h"
#include "kivdb/sql_template.h"
#include "platform/clock/clock.h"
#include "platform/clock/systemtime.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/hostpath.h"
#include "platform/text/secret.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "request_server.h"
#include "request_unit.h"
#include "serial_worker.h"
#include "source_writer.h"
#include "statement_plan.h"

namespace kiv::db {

struct CKivDBCommands::Request {
  std::uint64_t id = 0;
  std::int32_t socket = 0;
  std::u16string text;
  RequestLog lines;
  std::shared_ptr<const RequestPolicy> policy;
};

namespace {

using Handler = void (CKivDBCommands::*)(CKivDBCommands::Request&);

std::u16string Str(std::u16string_view view) { return std::u16string(view); }

// The text of an append request as bytes: one byte per character while every character fits
// one; a text with wider characters is written in the ANSI code page instead of being cut.
// Line feeds become CR LF, as a text-mode write makes them.
std::string AppendBytes(std::u16string_view text) {
  bool narrow = true;
  for (const char16_t c : text) narrow = narrow && c <= 0xFF;
  std::string bytes;
  if (narrow) {
    for (const char16_t c : text) bytes += static_cast<char>(c);
  } else {
    bytes = kiv::codepage::Utf16ToAnsi(text);
  }
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The text in the ANSI code page, cut after the last whole character that fits in `bytes`.
std::string AnsiWithin(std::u16string_view text, std::size_t bytes) {
  std::string ansi = kiv::codepage::Utf16ToAnsi(text);
  if (ansi.size() <= bytes) return ansi;
  ansi.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool pair = i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF;
    const std::string one = kiv::codepage::Utf16ToAnsi(text.substr(i, pair ? 2 : 1));
    if (ansi.size() + one.size() > bytes) break;
    ansi += one;
    if (pair) ++i;
  }
  return ansi;
}

// The characters of a selection that fit in a reply of the encoding.
std::size_t ReplyChars(const RequestPolicy& policy, bool utf16) {
  return utf16 ? (policy.replyBytes - 2) / 2 : policy.replyBytes - 1;
}

void LogRefused(RequestLog& lines, const std::u16string& statement, const std::u16string& why) {
  lines.AddLog(u"Refused statement( %s): %s\n", statement.c_str(), why.c_str());
}

}  // namespace

CKivDBCommands::CKivDBCommands(CKivDBLog& log, WriterPool& writers)
    : log_(log), writers_(writers), policy_(std::make_shared<RequestPolicy>()),
      appends_(std::make_unique<SerialWorker>()) {}

CKivDBCommands::~CKivDBCommands() = default;

void CKivDBCommands::SetPolicy(RequestPolicy policy) {
  auto next = std::make_shared<const RequestPolicy>(std::move(policy));
  const std::lock_guard lock(policyLock_);
  policy_ = std::move(next);
}

std::shared_ptr<const RequestPolicy> CKivDBCommands::Policy() const {
  const std::lock_guard lock(policyLock_);
  return policy_;
}

void CKivDBCommands::OnRequest(std::uint64_t id, std::int32_t socket, const std::string& bytes, RequestLog lines) {
  struct Command {
    std::u16string_view name;
    Handler handler;
    const char16_t* traceName;
  };
  // Looked up in this order, names compared exactly.
  static constexpr std::array<Command, 9> kCommands{{
      {u"ODBC_EXEC", &CKivDBCommands::CmdODBCExec, u"CKivDBDlg::CmdODBCExec"},
      {u"ODBC_EXEC2", &CKivDBCommands::CmdODBCExec2, u"CKivDBDlg::CmdODBCExec2"},
      {u"ODBC_SELECT", &CKivDBCommands::CmdODBCSelect, u"CKivDBDlg::CmdODBCSelect"},
      {u"FILE_APPEND", &CKivDBCommands::CmdFileAppend, u"CKivDBDlg::CmdFileAppend"},
      {u"TIME_GET", &CKivDBCommands::CmdGetLocalTime, u"CKivDBDlg::CmdGetLocalTime"},
      {u"ODBC_EXEC_W", &CKivDBCommands::CmdODBCExecW, u"CKivDBDlg::CmdODBCExecW"},
      {u"ODBC_EXEC2_W", &CKivDBCommands::CmdODBCExec2W, u"CKivDBDlg::CmdODBCExec2W"},
      {u"ODBC_SELECT_W", &CKivDBCommands::CmdODBCSelectW, u"CKivDBDlg::CmdODBCSelectW"},
      {u"ODBC_SELECT_EXEC_W", &CKivDBCommands::CmdODBCSelectExecW, u"CKivDBDlg::CmdODBCSelectExecW"},
  }};
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnCommand", u"%d, %d", 1010, socket);
  Request r{id, socket, RequestText(bytes), std::move(lines), Policy()};
  const std::u16string_view name = RequestField(r.text, 0);
  const Command* found = nullptr;
  if (!bytes.empty()) {
    for (const Command& command : kCommands)
      if (name == command.name) found = &command;
  }
  if (found != nullptr) {
    KIVDB_DLG_TRACE_START(found->traceName, u"%s, %d", kiv::secret::MaskSecrets(r.text).c_str(), socket);
    (this->*found->handler)(r);
    KIVDB_DLG_TRACE_END(u"%d", 0);
  } else {
    server_->Reply(r.id, ReplyBytes{}, r.lines);
  }
  KIVDB_DLG_TRACE_END(u"%s", u"TRUE");
}

void CKivDBCommands::CmdODBCSelect(Request& r) { Select(r, Encoding::Ansi); }
void CKivDBCommands::CmdODBCSelectW(Request& r) { Select(r, Encoding::Utf16); }
void CKivDBCommands::CmdODBCExec(Request& r) { Exec(r, Encoding::Ansi, false, FirstStatement::RunEmpty); }
void CKivDBCommands::CmdODBCExecW(Request& r) { Exec(r, Encoding::Utf16, false, FirstStatement::RunEmpty); }
void CKivDBCommands::CmdODBCExec2(Request& r) { Exec(r, Encoding::Ansi, true, FirstStatement::RunEmpty); }
void CKivDBCommands::CmdODBCExec2W(Request& r) { Exec(r, Encoding::Utf16, true, FirstStatement::SkipEmpty); }
// The same fields and steps as ODBC_EXEC2_W: values from the fifth field on.
void CKivDBCommands::CmdODBCSelectExecW(Request& r) { Exec(r, Encoding::Utf16, true, FirstStatement::SkipEmpty); }

void CKivDBCommands::Select(Request& r, Encoding encoding) {
  const std::u16string connect = Str(RequestField(r.text, 1));
  const std::u16string query = Str(RequestField(r.text, 2));
  SourceTarget target;
  if (!ResolveSource(r.policy->map, connect, target)) {
    r.lines.AddLog(u"m_odbc.Connect( %s)=%d\n", connect.c_str(), kOdbcConnect);
    Reply(r, u"", encoding);  // a query that cannot run answers with no rows
    return;
  }
  RequestStep step;
  step.kind = RequestStep::Kind::Select;
  step.statement.text = query;
  step.requestText = query;
  step.maxChars = ReplyChars(*r.policy, encoding == Encoding::Utf16);
  if (const Verdict verdict = StatementPlanner(r.policy->statements, target).PlanQuery(step.statement); !verdict.allowed) {
    LogRefused(r.lines, query, verdict.why);
    Reply(r, u"", encoding);
    return;
  }
  auto unit = std::make_shared<RequestUnit>(
      std::vector<RequestStep>{std::move(step)},
      [this, id = r.id, socket = r.socket, prefix = r.lines, encoding, connect, policy = r.policy](
          RequestUnit& done, const UnitEnd& end) {
        Request reply{id, socket, {}, prefix, policy};
        reply.lines.Append(done.Lines());
        if (end.code == kOdbcConnect) reply.lines.AddLog(u"m_odbc.Connect( %s)=%d\n", connect.c_str(), end.code);
        if (end.code != 0 && !end.error.empty()) reply.lines.AddLog(u"%s\n", end.error.c_str());
        Reply(reply, end.committed ? done.Result() : std::u16string(), encoding);
      });
  if (!writers_.Submit(target, unit)) Reply(r, u"", encoding);
}

void CKivDBCommands::Exec(Request& r, Encoding encoding, bool twoStatements, FirstStatement first) {
  const std::u16string connect = Str(RequestField(r.text, 1));
  const std::u16string firstStatement = twoStatements ? Str(RequestField(r.text, 2)) : std::u16string();
  const std::u16string source = Str(RequestField(r.text, twoStatements ? 3 : 2));
  SqlStatement statement;
  if (const std::int32_t rc = GetSqlString(statement, source, r.text, twoStatements ? 4 : 3); rc != kFillOk) {
    r.lines.AddLog(u"GetSqlString( %s)=%d\n", source.c_str(), rc);
    Reply(r, kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kOdbcExec), encoding);
    return;
  }
  std::vector<RequestStep> steps;
  if (twoStatements && StartsWithDelete(firstStatement)) {
    TableDelete del;
    if (const std::int32_t rc = ExcelDeleteRecord(r.policy->map, connect, firstStatement, del); rc != kDeleteOk) {
      r.lines.AddLog(u"ExcelDeleteRecord( %s, %s)=%d\n", connect.c_str(), firstStatement.c_str(), rc);
      const std::u16string text = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(rc);
      r.lines.AddLog(u"%s\n", text.c_str());
      Reply(r, text, encoding);
      return;
    }
    // The delete is a statement of the request's unit: a failing second statement leaves the
    // table as it was.
    steps.push_back(RequestStep{RequestStep::Kind::TableDelete, std::move(del.statement), std::move(del.table),
                                del.failure, connect, firstStatement});
  } else if (twoStatements && (first == FirstStatement::RunEmpty || !firstStatement.empty())) {
    steps.push_back(RequestStep{RequestStep::Kind::Exec, SqlStatement{firstStatement, {}}, {}, 0, {}, firstStatement});
  }
  const std::u16string filled = StatementText(statement);
  steps.push_back(RequestStep{RequestStep::Kind::Exec, std::move(statement), {}, 0, {}, filled});
  SourceTarget target;
  if (!ResolveSource(r.policy->map, connect, target)) {
    r.lines.AddLog(u"m_odbc.Connect( %s)=%d\n", connect.c_str(), kOdbcConnect);
    // An empty reply means success to the terminal: a source that cannot be reached is not one.
    Reply(r, kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kOdbcConnect), encoding);
    return;
  }
  const StatementPlanner planner(r.policy->statements, target);
  std::vector<Verdict> verdicts;
  for (RequestStep& step : steps) verdicts.push_back(planner.PlanStatement(step.statement));
  for (std::size_t s = 0; s < steps.size(); ++s) {
    if (verdicts[s].allowed) continue;
    LogRefused(r.lines, steps[s].requestText, verdicts[s].why);
    Reply(r, kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kOdbcExec), encoding);
    return;
  }
  auto unit = std::make_shared<RequestUnit>(
      std::move(steps),
      [this, id = r.id, socket = r.socket, prefix = r.lines, encoding, connect, policy = r.policy](
          RequestUnit& done, const UnitEnd& end) {
        Request reply{id, socket, {}, prefix, policy};
        reply.lines.Append(done.Lines());
        std::u16string text;
        if (!end.committed && end.code == 0) {
          text = done.Result();
        } else if (!end.committed) {
          if (end.code == kOdbcConnect) reply.lines.AddLog(u"m_odbc.Connect( %s)=%d\n", connect.c_str(), end.code);
          if (!end.error.empty()) reply.lines.AddLog(u"%s\n", end.error.c_str());
          text = end.code == kOdbcConnect || end.error.empty() ? kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(end.code)
                                                                : end.error;
        }
        Reply(reply, text, encoding);
      });
  if (!writers_.Submit(target, unit)) Reply(r, kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kOdbcConnect), encoding);
}

void CKivDBCommands::CmdGetLocalTime(Request& r) {
  win::SYSTEMTIME now;
  win::GetLocalTime(&now);
  const std::array<win::WORD, 8> fields{now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                                        now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
  std::string record;
  for (const win::WORD field : fields) {
    record += static_cast<char>(field & 0xFF);
    record += static_cast<char>(field >> 8);
  }
  static_assert(sizeof(fields) == 16);
  // The log keeps the time each terminal was given.
  r.lines.AddLog(u"GetLocalTime( 0x%08x):%d/%02d/%02d:%02d:%02d:%02d.%03d\n", 0u, now.wYear, now.wMonth, now.wDay,
                 now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  server_->Reply(r.id, ReplyBytes{std::move(record), u"ws_write( %d, %d)=%d\n", false}, r.lines);
}

void CKivDBCommands::CmdFileAppend(Request& r) {
  appends_->Post([this, id = r.id, text = r.text, lines = r.lines, policy = r.policy]() mutable {
    const std::u16string path = Str(RequestField(text, 1));
    std::u16string body;
    if (const std::size_t first = text.find(u'\t'); first != std::u16string::npos) {
      if (const std::size_t second = text.find(u'\t', first + 1); second != std::u16string::npos) {
        body = text.substr(second + 1);
      }
    }
    if (!IsInsideAppendRoots(path, policy->appendRoots)) {
      lines.AddLog(u"Refused FILE_APPEND( %s): outside the append folders\n", path.c_str());
    } else if (const auto host = kiv::machine::ToHostPath(path)) {
      // An upload's append swaps the file whole: one append at a time keeps every line.
      const std::lock_guard appending(AppendLock());
      const int fd = ::open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
      lines.AddLog(u"_tfopen( %s, %s)=0x%08x\n", path.c_str(), u"at", fd < 0 ? 0u : static_cast<unsigned>(fd));
      if (fd >= 0) {
        const std::string bytes = AppendBytes(body);
        std::size_t written = 0;
        while (written < bytes.size()) {
          const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) break;
          written += static_cast<std::size_t>(n);
        }
        const int writeError = written == bytes.size() ? 0 : errno;
        lines.AddLog(u"_ftprintf( 0x%08x, %s)=%d\n", static_cast<unsigned>(fd), body.c_str(), static_cast<int>(written));
        if (writeError != 0) lines.AddLog(u"%d\n", writeError);
        const int closed = ::close(fd);
        lines.AddLog(u"fclose( 0x%08x)=%d\n", static_cast<unsigned>(fd), closed);
      }
    }
    // The protocol has one reply for this command, whatever happened; the log tells the outcome.
    server_->Reply(id, ReplyBytes{std::string(1, '\0'), u"ws_writeA( %d, %d)=%d\n", true}, lines);
  });
}

void CKivDBCommands::Reply(Request& r, const std::u16string& text, Encoding encoding) {
  // What a terminal reads of a reply, its terminator included.
  const std::size_t limit = r.policy ? r.policy->replyBytes : kDefaultReplyBytes;
  ReplyBytes reply;
  if (encoding == Encoding::Ansi) {
    reply.bytes = AnsiWithin(text, limit - 1);
    reply.bytes += '\0';
    reply.writeLine = u"ws_writeA( %d, %d)=%d\n";
  } else {
    reply.bytes = kiv::utf16le::ToBytes(std::u16string_view(text).substr(0, (limit - 2) / 2));
    reply.bytes.append(2, '\0');
    reply.writeLine = u"ws_write( %d, %d)=%d\n";
  }
  server_->Reply(r.id, std::move(reply), r.lines);
}

}  // namespace kiv::db
