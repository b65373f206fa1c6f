// The data server's TCP requests: one accepted connection is read, checked, handled by the
// handler of its command, answered and closed, all on the caller's (the window's) thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kivdb/client_filter.h"
#include "kivdb/day_log.h"
#include "kivdb/kiv_odbc.h"

namespace kiv::db {

struct RequestPolicy {
  ClientFilter clients;
  std::uint32_t timeoutMs = 10000;
  std::vector<std::u16string> appendRoots;  // Windows paths; none: every file append is refused
};

class CKivDBCommands {
 public:
  CKivDBCommands(CKivOdbc& odbc, CKivDBLog& log) : odbc_(odbc), log_(log) {}

  void SetPolicy(RequestPolicy policy) { policy_ = std::move(policy); }
  const RequestPolicy& Policy() const { return policy_; }

  // Command 1010: reads the request of the accepted socket, refuses a peer outside the allowed
  // clients and a request that does not end within the time limit or the buffer, runs the
  // handler of its command and closes the socket in every case.
  void OnRequest(std::int32_t socket);

  // The handlers: the whole request text and the socket; each replies and closes the socket.
  // 0, or -1 when the request failed.
  int CmdODBCSelect(const std::u16string& request, std::int32_t socket);
  int CmdODBCSelectW(const std::u16string& request, std::int32_t socket);
  int CmdODBCExec(const std::u16string& request, std::int32_t socket);
  int CmdODBCExecW(const std::u16string& request, std::int32_t socket);
  int CmdODBCExec2(const std::u16string& request, std::int32_t socket);
  int CmdODBCExec2W(const std::u16string& request, std::int32_t socket);
  int CmdODBCSelectExecW(const std::u16string& request, std::int32_t socket);
  int CmdGetLocalTime(const std::u16string& request, std::int32_t socket);
  int CmdFileAppend(const std::u16string& request, std::int32_t socket);

 private:
  enum class Encoding { Ansi, Utf16 };
  enum class FirstStatement { RunEmpty, SkipEmpty };

  void Handle(std::int32_t socket);
  int Select(const std::u16string& request, std::int32_t socket, Encoding encoding);
  int Exec(const std::u16string& request, std::int32_t socket, Encoding encoding);
  int Exec2(const std::u16string& request, std::int32_t socket, Encoding encoding, FirstStatement first);
  // The template filled from the request's fields; false (and the refusal replied) when the
  // filler refuses it.
  bool Fill(SqlStatement& statement, const std::u16string& source, const std::u16string& request,
            std::int32_t firstField, std::int32_t socket, Encoding encoding);
  // Connects; false (and an error text replied) when the data source cannot be reached.
  bool ConnectFor(const std::u16string& connect, std::int32_t socket, Encoding encoding);
  // Runs one statement; on failure the reply becomes the driver's error text.
  bool Run(const SqlStatement& statement, std::u16string& reply);
  void Reply(std::int32_t socket, const std::u16string& text, Encoding encoding);
  void Close(std::int32_t socket);

  CKivOdbc& odbc_;
  CKivDBLog& log_;
  RequestPolicy policy_;
};

}  // namespace kiv::db
