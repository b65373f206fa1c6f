#include "kivdb/kivdb_commands.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>

#include "common/lang.h"
#include "dlg_trace.h"
#include "kivdb/append_roots.h"
#include "kivdb/file_source_delete.h"
#include "kivdb/request_reader.h"
#include "kivdb/sql_template.h"
#include "kivdb/ws_socket.h"
#include "platform/clock/clock.h"
#include "platform/codepage/codepage.h"
#include "platform/machine/hostpath.h"
#include "platform/text/secret.h"
#include "platform/clock/systemtime.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"

namespace kiv::db {
namespace {

using Handler = int (CKivDBCommands::*)(const std::u16string&, std::int32_t);

struct Command {
  std::u16string_view name;
  Handler handler;
  const char16_t* traceName;
};

// Looked up in this order, names compared exactly.
constexpr std::array<Command, 9> kCommands{{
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

constexpr std::u16string_view kDeletePrefix = u"DELETE FROM ";

std::u16string Str(std::u16string_view view) { return std::u16string(view); }

// Writes everything or fails; the socket's send time-out bounds a peer that does not read.
std::int32_t SendAll(std::int32_t socket, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const std::int32_t n =
        ws_writeA(socket, bytes.data() + sent, static_cast<std::int32_t>(bytes.size() - sent));
    if (n < 0 && ws_geterrno() == EINTR) continue;
    if (n <= 0) return n < 0 ? n : -1;
    sent += static_cast<std::size_t>(n);
  }
  return static_cast<std::int32_t>(sent);
}

void BoundWrites(std::int32_t socket, std::uint32_t timeoutMs) {
  timeval limit{static_cast<time_t>(timeoutMs / 1000), static_cast<suseconds_t>((timeoutMs % 1000) * 1000)};
  ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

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

}  // namespace

void CKivDBCommands::OnRequest(std::int32_t socket) {
  KIVDB_DLG_TRACE_START(u"CKivDBDlg::OnCommand", u"%d, %d", 1010, socket);
  Handle(socket);
  KIVDB_DLG_TRACE_END(u"%s", u"TRUE");
}

void CKivDBCommands::Handle(std::int32_t socket) {
  const std::uint32_t start = win::GetTickCount();
  log_.AddLog(u"------------------\n");
  log_.AddLog(u"ws_opensv()=%d\n", socket);
  std::string peer;
  if (!policy_.clients.AllowsPeerOf(socket, &peer)) {
    log_.AddLog(u"Refused peer %hs: not an allowed client\n", peer.c_str());
    Close(socket);
    return;
  }
  BoundWrites(socket, policy_.timeoutMs);
  const RequestBytes read = ReadRequest(socket, policy_.timeoutMs);
  log_.AddLog(u"ws_read( %d)=%d\n", socket,
              read.result == RequestRead::Failed ? read.lastRead : static_cast<std::int32_t>(read.bytes.size()));
  switch (read.result) {
    case RequestRead::Failed:
      Close(socket);
      return;
    case RequestRead::TimedOut:
      log_.AddLog(u"Refused request: no terminator within %u ms\n", policy_.timeoutMs);
      Close(socket);
      return;
    case RequestRead::TooLong:
      log_.AddLog(u"Refused request: %u bytes without a terminator\n", static_cast<unsigned>(read.bytes.size()));
      Close(socket);
      return;
    case RequestRead::Complete:
      break;
  }
  const std::u16string request = RequestText(read.bytes);
  const std::u16string_view name = RequestField(request, 0);
  bool handled = false;
  if (!read.bytes.empty()) {
    for (const Command& command : kCommands) {
      if (name == command.name) {
        KIVDB_DLG_TRACE_START(command.traceName, u"%s, %d", kiv::secret::MaskSecrets(request).c_str(), socket);
        const int result = (this->*command.handler)(request, socket);
        KIVDB_DLG_TRACE_END(u"%d", result);
        handled = true;
        break;
      }
    }
  }
  if (!handled) Close(socket);
  log_.AddLog(u"----- %u ms -----\n", win::GetTickCount() - start);
}

int CKivDBCommands::CmdODBCSelect(const std::u16string& request, std::int32_t socket) {
  return Select(request, socket, Encoding::Ansi);
}
int CKivDBCommands::CmdODBCSelectW(const std::u16string& request, std::int32_t socket) {
  return Select(request, socket, Encoding::Utf16);
}
int CKivDBCommands::CmdODBCExec(const std::u16string& request, std::int32_t socket) {
  return Exec(request, socket, Encoding::Ansi);
}
int CKivDBCommands::CmdODBCExecW(const std::u16string& request, std::int32_t socket) {
  return Exec(request, socket, Encoding::Utf16);
}
int CKivDBCommands::CmdODBCExec2(const std::u16string& request, std::int32_t socket) {
  return Exec2(request, socket, Encoding::Ansi, FirstStatement::RunEmpty);
}
int CKivDBCommands::CmdODBCExec2W(const std::u16string& request, std::int32_t socket) {
  return Exec2(request, socket, Encoding::Utf16, FirstStatement::SkipEmpty);
}
// The same fields and steps as ODBC_EXEC2_W: values from the fifth field on.
int CKivDBCommands::CmdODBCSelectExecW(const std::u16string& request, std::int32_t socket) {
  return Exec2(request, socket, Encoding::Utf16, FirstStatement::SkipEmpty);
}

int CKivDBCommands::Select(const std::u16string& request, std::int32_t socket, Encoding encoding) {
  const std::u16string connect = Str(RequestField(request, 1));
  const std::u16string query = Str(RequestField(request, 2));
  std::u16string result;
  if (const std::int32_t r = odbc_.Connect(connect); r != 0) {
    log_.AddLog(u"m_odbc.Connect( %s)=%d\n", connect.c_str(), r);
  }
  const std::int32_t r = odbc_.Select(query, result);
  if (r != 0) {
    std::u16string error;
    odbc_.GetSQLErrMsg(error);
    log_.AddLog(u"m_odbc.Select( %s)=%d:%s\n", query.c_str(), r, result.c_str());
    log_.AddLog(u"%s\n", error.c_str());
    result.clear();
  }
  odbc_.Disconnect();
  Reply(socket, result, encoding);
  return r == 0 ? 0 : -1;
}

int CKivDBCommands::Exec(const std::u16string& request, std::int32_t socket, Encoding encoding) {
  const std::u16string connect = Str(RequestField(request, 1));
  const std::u16string source = Str(RequestField(request, 2));
  SqlStatement statement;
  if (!Fill(statement, source, request, 3, socket, encoding) || !ConnectFor(connect, socket, encoding)) return -1;
  std::u16string reply;
  const bool ran = Run(statement, reply);
  odbc_.Disconnect();
  Reply(socket, reply, encoding);
  return ran ? 0 : -1;
}

int CKivDBCommands::Exec2(const std::u16string& request, std::int32_t socket, Encoding encoding,
                          FirstStatement first) {
  const std::u16string connect = Str(RequestField(request, 1));
  const std::u16string firstStatement = Str(RequestField(request, 2));
  const std::u16string source = Str(RequestField(request, 3));
  SqlStatement statement;
  if (!Fill(statement, source, request, 4, socket, encoding)) return -1;
  bool deleted = false;
  if (firstStatement.size() >= kDeletePrefix.size() &&
      kiv::text::EqualsNoCase(std::u16string_view(firstStatement).substr(0, kDeletePrefix.size()), kDeletePrefix)) {
    const std::int32_t r = ExcelDeleteRecord(odbc_.GetSourceMap(), connect, firstStatement);
    if (r != 0) {
      log_.AddLog(u"ExcelDeleteRecord( %s, %s)=%d\n", connect.c_str(), firstStatement.c_str(), r);
      const std::u16string text = kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(r);
      log_.AddLog(u"%s\n", text.c_str());
      Reply(socket, text, encoding);
      return -1;
    }
    deleted = true;
  }
  if (!ConnectFor(connect, socket, encoding)) return -1;
  std::u16string reply;
  bool ran = true;
  if (!deleted && (first == FirstStatement::RunEmpty || !firstStatement.empty())) {
    ran = Run(SqlStatement{firstStatement, {}}, reply);
  }
  if (ran) ran = Run(statement, reply);
  odbc_.Disconnect();
  Reply(socket, reply, encoding);
  return ran ? 0 : -1;
}

bool CKivDBCommands::Fill(SqlStatement& statement, const std::u16string& source, const std::u16string& request,
                          std::int32_t firstField, std::int32_t socket, Encoding encoding) {
  const std::int32_t r = GetSqlString(statement, source, request, firstField);
  if (r == 0) return true;
  log_.AddLog(u"GetSqlString( %s)=%d\n", source.c_str(), r);
  Reply(socket, kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(kOdbcExec), encoding);
  return false;
}

bool CKivDBCommands::ConnectFor(const std::u16string& connect, std::int32_t socket, Encoding encoding) {
  const std::int32_t r = odbc_.Connect(connect);
  if (r == 0) return true;
  log_.AddLog(u"m_odbc.Connect( %s)=%d\n", connect.c_str(), r);
  // An empty reply means success to the terminal: a source that cannot be reached is not one.
  Reply(socket, kiv::cmn::KivCmnPC_GetVuvuDuzLangMsg(r), encoding);
  return false;
}

bool CKivDBCommands::Run(const SqlStatement& statement, std::u16string& reply) {
  std::u16string result;
  const std::int32_t r = odbc_.ExecDirect(statement, result);
  if (r == 0) {
    reply = result;
    return true;
  }
  log_.AddLog(u"m_odbc.ExecDirect( %s)=%d:%s\n", StatementText(statement).c_str(), r, result.c_str());
  odbc_.GetSQLErrMsg(reply);
  log_.AddLog(u"%s\n", reply.c_str());
  return false;
}

int CKivDBCommands::CmdGetLocalTime(const std::u16string&, std::int32_t socket) {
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
  const std::int32_t written = SendAll(socket, record);
  // The log keeps the time each terminal was given.
  if (written != 0) {
    log_.AddLog(u"GetLocalTime( 0x%08x):%d/%02d/%02d:%02d:%02d:%02d.%03d\n", 0u, now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    log_.AddLog(u"ws_write( %d, %d)=%d\n", socket, 16, written);
  }
  Close(socket);
  return written == 16 ? 0 : -1;
}

int CKivDBCommands::CmdFileAppend(const std::u16string& request, std::int32_t socket) {
  const std::u16string path = Str(RequestField(request, 1));
  std::u16string text;
  if (const std::size_t first = request.find(u'\t'); first != std::u16string::npos) {
    if (const std::size_t second = request.find(u'\t', first + 1); second != std::u16string::npos) {
      text = request.substr(second + 1);
    }
  }
  int result = -1;
  if (!IsInsideAppendRoots(path, policy_.appendRoots)) {
    log_.AddLog(u"Refused FILE_APPEND( %s): outside the append folders\n", path.c_str());
  } else if (const auto host = kiv::machine::ToHostPath(path)) {
    const int fd = ::open(host->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    log_.AddLog(u"_tfopen( %s, %s)=0x%08x\n", path.c_str(), u"at", fd < 0 ? 0u : static_cast<unsigned>(fd));
    if (fd >= 0) {
      const std::string bytes = AppendBytes(text);
      std::size_t written = 0;
      while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
      const int writeError = written == bytes.size() ? 0 : errno;
      log_.AddLog(u"_ftprintf( 0x%08x, %s)=%d\n", static_cast<unsigned>(fd), text.c_str(),
                  static_cast<int>(written));
      if (writeError != 0) log_.AddLog(u"%d\n", writeError);
      const int closed = ::close(fd);
      log_.AddLog(u"fclose( 0x%08x)=%d\n", static_cast<unsigned>(fd), closed);
      if (writeError == 0 && closed == 0) result = 0;
    }
  }
  // The protocol has one reply for this command, whatever happened; the log tells the outcome.
  const std::int32_t written = SendAll(socket, std::string(1, '\0'));
  log_.AddLog(u"ws_writeA( %d, %d)=%d\n", socket, 1, written);
  const std::int32_t closed = ws_close(socket);
  log_.AddLog(u"ws_close( %d)=%d\n", socket, closed);
  return result;
}

void CKivDBCommands::Reply(std::int32_t socket, const std::u16string& text, Encoding encoding) {
  std::string bytes;
  if (encoding == Encoding::Ansi) {
    bytes = kiv::codepage::Utf16ToAnsi(text);
    bytes += '\0';
  } else {
    bytes = kiv::utf16le::ToBytes(text);
    bytes.append(2, '\0');
  }
  const std::int32_t written = SendAll(socket, bytes);
  if (written != 0) {
    log_.AddLog(encoding == Encoding::Ansi ? u"ws_writeA( %d, %d)=%d\n" : u"ws_write( %d, %d)=%d\n", socket,
                static_cast<int>(bytes.size()), written);
  }
  Close(socket);
}

void CKivDBCommands::Close(std::int32_t socket) {
  if (const std::int32_t r = ws_close(socket); r != 0) log_.AddLog(u"ws_close( %d)=%d\n", socket, r);
}

}  // namespace kiv::db
