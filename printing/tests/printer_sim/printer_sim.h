// A mobile printer for tests, written from the printers' framing and status conventions (not
// from the printer library): family 2 answers ENQ with STX, two identification characters, a
// status character, six digits of labels still to print and ETX, and answers each job with ACK;
// family 1 answers ESC v with a status frame (SOH and 13 bytes in the TPCL-LE modes, STX and 5
// bytes in the others), ESC W X with its mode name, takes ESC M ; x as a mode change and answers
// each job with its status frame unasked.
//
// The printer serves one byte stream at a time (a TCP connection, a pty, a Unix socket), so the
// same printer stands behind every transport. It records each job: the bytes from the first byte
// that is not a status or mode request up to and including the closing command the test names
// (a job cut by a cancel is recorded too, marked cancelled). Tests script it: statuses to report
// in turn, the byte that answers a job, silence, noise before a frame, a dropped connection, a
// reader that stops reading.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/base/unique_fd.h"

namespace printer_sim {

struct Job {
  std::string bytes;
  bool cancelled = false;
};

// What the printer does at its next status answer, job answer or job byte; taken in order.
struct Script {
  // Status characters (family 2) or two-digit statuses (family 1) for the next status answers;
  // when empty the printer reports ready ('A' / "00").
  std::deque<std::string> statuses;
  // Labels still to print in the next status answers (family 2); 0 when empty.
  std::deque<int> labelCounts;
  // What answers the next jobs: one byte (family 2; ACK when empty) or a status (family 1;
  // printed when empty: "40" in the 13-byte frame, byte value "16" in the 5-byte frame).
  std::deque<std::string> jobAnswers;
  std::string noiseBeforeFrame;  // sent before every status frame
  int silentRequests = 0;        // status requests left unanswered
  int dropAfterJobBytes = -1;    // drops the connection once this many job bytes arrived
  int stopReadingAfterBytes = -1;  // stops reading once this many bytes arrived in all
  int dropConnections = 0;         // the next connections are closed as soon as they come
  bool keepMode = false;           // family 1: takes mode commands without changing its mode
};

class Printer {
 public:
  Printer(int family, std::string closingCommand);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Listens on 127.0.0.1 at a free port and serves each connection in turn.
  int ListenTcp();
  // Serves an already connected byte stream (a pty side, a Unix socket); connections follow one
  // another when Serve is called again after the previous one ended.
  void Serve(kiv::UniqueFd stream);

  void Edit(const std::function<void(Script&)>& change);
  std::vector<Job> Jobs() const;
  int Connections() const;
  int Mode() const;  // family 1 mode index
  // Waits (real time, bounded) until `count` jobs were recorded.
  bool WaitForJobs(std::size_t count, int timeoutMs = 5000) const;

 private:
  void Run(int fd);
  bool IsRequestPrefix(std::string_view bytes) const;
  bool Request(int fd, std::string_view bytes);
  std::string Family1Status(const std::string& status);

  const int family_;
  const std::string closing_;
  mutable std::mutex lock_;
  mutable std::condition_variable changed_;
  Script script_;
  std::vector<Job> jobs_;
  int connections_ = 0;
  int mode_ = 0;
  kiv::UniqueFd listener_;
  kiv::UniqueFd wake_;      // closed to stop the serving threads
  kiv::UniqueFd stopRead_;  // its read side, polled beside every stream
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace printer_sim
