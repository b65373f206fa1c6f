// The data server's connections, off the window thread: one I/O thread accepts connections,
// reads each request up to its terminator (within the time limit and the request buffer), hands
// the request to the handler, and writes the reply the handler gives back, each connection at
// its own pace, so that one client that sends or reads nothing never delays the others. Accept
// errors (out of descriptors, aborted connections) are logged and the thread keeps accepting
// after a pause.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kivdb/client_filter.h"
#include "kivdb/day_log.h"

namespace kiv::db {

struct ServerSettings {
  ClientFilter clients;
  std::uint32_t timeoutMs = 10000;     // to receive a whole request, and to write its reply
  std::size_t maxConnections = 512;    // beyond this, new connections wait in the backlog
};

// What is sent back on a connection before it is closed.
struct ReplyBytes {
  std::string bytes;                    // may be empty: closed without a reply
  const char16_t* writeLine = nullptr;  // format of the write's log line (socket, bytes, result)
  bool logClose = false;                // log the close also when it succeeded
};

class RequestServer {
 public:
  // Called on the I/O thread with a complete request; it must not block. The request is
  // answered by Reply with the same id, from any thread, exactly once.
  using Handler = std::function<void(std::uint64_t id, std::int32_t socket, const std::string& bytes, RequestLog log)>;

  RequestServer(CKivDBLog& log, Handler handler);
  ~RequestServer();
  RequestServer(const RequestServer&) = delete;
  RequestServer& operator=(const RequestServer&) = delete;

  // Serves the listening socket (taken over: closed by Stop). False when the thread cannot run.
  bool Start(std::int32_t listenSocket, ServerSettings settings);
  bool Running() const { return thread_.joinable(); }
  // Closes the listening socket, finishes the requests already accepted (within their time
  // limits) and ends the thread.
  void Stop();

  void Reply(std::uint64_t id, ReplyBytes reply, const RequestLog& lines);

  struct Connection;

 private:
  struct Finished {
    std::uint64_t id;
    ReplyBytes reply;
    RequestLog lines;
  };
  void Loop();
  void Accept();
  void Read(Connection& c);
  void Write(Connection& c);
  void Close(Connection& c);
  void TakeReplies();

  CKivDBLog& log_;
  Handler handler_;
  ServerSettings settings_;
  int listen_ = -1;
  int wake_ = -1;  // eventfd: replies queued, or stop
  std::thread thread_;
  std::mutex mutex_;
  bool stopping_ = false;
  std::deque<Finished> replies_;
  std::map<std::uint64_t, std::unique_ptr<Connection>> connections_;
  std::uint64_t backoffUntil_ = 0;
  std::uint32_t backoffMs_ = 0;
  std::uint64_t nextId_ = 1;
};

}  // namespace kiv::db
