// The data server's TCP requests, each on one straight road: read (by the request server, off
// the window thread) → the parsed request → filled statements → one unit of work on its data
// source's writer → the reply, sent only after the commit that holds the unit. The clock and
// file appends are answered without a data source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kivdb/day_log.h"
#include "kivdb/source_map.h"
#include "kivdb/statement_policy.h"

namespace kiv::db {

class RequestServer;
class WriterPool;
class SerialWorker;

// What a terminal reads of a reply at most, its terminator included.
inline constexpr std::size_t kDefaultReplyBytes = 8192;

// What a request may do, read from KivDB.ini at each Start.
struct RequestPolicy {
  SourceMap map;
  StatementPolicy statements;
  std::vector<std::u16string> appendRoots;  // Windows paths; none: every file append is refused
  std::size_t replyBytes = kDefaultReplyBytes;  // [REALTIME] REPLYBYTES
};

class CKivDBCommands {
 public:
  CKivDBCommands(CKivDBLog& log, WriterPool& writers);
  ~CKivDBCommands();
  CKivDBCommands(const CKivDBCommands&) = delete;
  CKivDBCommands& operator=(const CKivDBCommands&) = delete;

  void SetPolicy(RequestPolicy policy);
  // The server the replies go out through.
  void SetServer(RequestServer* server) { server_ = server; }

  // A request read whole (possibly empty: the client closed without sending): runs the handler
  // of its command, which replies through the server; an unknown command is closed unanswered.
  void OnRequest(std::uint64_t id, std::int32_t socket, const std::string& bytes, RequestLog lines);

  struct Request;

 private:
  enum class Encoding { Ansi, Utf16 };
  enum class FirstStatement { RunEmpty, SkipEmpty };

  void CmdODBCSelect(Request& r);
  void CmdODBCSelectW(Request& r);
  void CmdODBCExec(Request& r);
  void CmdODBCExecW(Request& r);
  void CmdODBCExec2(Request& r);
  void CmdODBCExec2W(Request& r);
  void CmdODBCSelectExecW(Request& r);
  void CmdGetLocalTime(Request& r);
  void CmdFileAppend(Request& r);

  void Select(Request& r, Encoding encoding);
  void Exec(Request& r, Encoding encoding, bool twoStatements, FirstStatement first);
  void Reply(Request& r, const std::u16string& text, Encoding encoding);
  std::shared_ptr<const RequestPolicy> Policy() const;

  CKivDBLog& log_;
  WriterPool& writers_;
  RequestServer* server_ = nullptr;
  mutable std::mutex policyLock_;
  std::shared_ptr<const RequestPolicy> policy_;
  std::unique_ptr<SerialWorker> appends_;
};

}  // namespace kiv::db
