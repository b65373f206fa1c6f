// What a link session shares with the rest of the library: the library-wide settings taken at
// initialisation, and the state of one port that the application's calls and the port's
// session thread both touch (flags, the command buffer, the status and error records).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "kivzlynk/change_signal.h"
#include "kivzlynk/frame_parsers.h"
#include "kivzlynk/zly_records.h"
#include "platform/base/locking.h"

namespace kiv::zly {

// How a notification reaches the caller's window: posted, or sent and waited for.
enum class Delivery { Post, Send };

struct LinkSettings {
  std::int32_t retcode = 0;        // base of the codes that report children's error exits
  bool childThrough = false;       // a child may run on unless retcode asks for its code
  std::uint32_t maxSendSize = 2032;
  std::string workPath;            // ANSI; script files and reports live here
  // PC paths that the terminal names (and that a script it requested names) must lie below
  // one of these folders (ANSI Windows paths separated by ';'); empty: below workPath.
  std::string terminalRoot;
  // Folders the terminal may read from but never write to: its requests for PC files and
  // their descriptions may name them, its sends, appends, deletes and moves may not.
  std::string terminalReadRoot;
  // Folders the terminal never reaches, not even below a root: the client's own folder with
  // its settings, programs and scripts (';'-separated, as the roots).
  std::string terminalKeepOut;
  bool terminalMayDelete = true;   // the terminal's D requests
  bool terminalMayMove = true;     // the terminal's M requests
  int debugLevel = 0;
  // Null: no window was given, nothing is posted or sent.
  std::function<void(LinkEvent event, int port, Delivery delivery)> notify;
  // The port's debug log (level 1 and more); null: no log.
  std::function<void(int port, std::string_view text, bool timeStamp)> debugLog;
};

inline constexpr std::size_t kCommandBufferSize = 2000;

// The one-line command an application call queues for the port's session. The session waits
// for it on the port's signal; the lock only hands the text over whole. Every store has its own
// mark, so the session finishing one line never drops a line the application queued after
// that line's end.
class CommandBuffer {
 public:
  struct Line {
    std::string text;
    std::uint64_t mark = 0;
  };

  explicit CommandBuffer(const ChangeSignal& changed) : changed_(changed) {}

  // False (buffer unchanged) when the line and its NUL do not fit.
  bool Store(std::string_view line);
  std::string Copy() const;
  Line CopyLine() const;
  bool Empty() const;
  bool StartsWithSlash() const;
  void Clear();
  // Clears the buffer only while it still holds the line stored with this mark.
  void Finish(std::uint64_t mark);

 private:
  const ChangeSignal& changed_;
  mutable Mutex mutex_;
  std::string text_ KIV_GUARDED_BY(mutex_);
  std::uint64_t mark_ KIV_GUARDED_BY(mutex_) = 0;
};

// Progress of a port's session (no export returns it; kept for a reader that may come).
struct ProgressRecord {
  std::uint16_t port = 1;
  std::uint16_t session = 0;
  std::uint16_t direction = 1;  // 1 sending, 2 receiving; at the end 3 after the PC's end, else 0
  std::uint16_t percent = 0;
  std::uint16_t endCode = 0;
  std::uint16_t readyMark = 0;
  std::string fileName;
};

struct PortState {
  explicit PortState(int portNumber = 1) : number(portNumber) {}

  const int number;

  // Raised by every change of the flags below and of the command buffer: the waits of the
  // port's session and connection sleep on it.
  ChangeSignal changed;

  // Set by the application's calls and by the connection threads.
  Watched<bool> openRequested{changed, false};
  Watched<bool> connected{changed, false};
  Watched<bool> abort{changed, false};
  // The library is being de-initialised: besides the abort, waits that neither the terminal nor
  // the port ends (a program a script started) give way.
  Watched<bool> libraryEnding{changed, false};
  Watched<bool> serverMode{changed, true};
  // Set by the session: a command runs (busy), the executor waits for one.
  std::atomic<bool> running{false};
  std::atomic<bool> waiting{false};

  std::atomic<std::uint32_t> cmdRunWaitTout{0};
  std::atomic<std::uint32_t> cmdReqWaitTout{0};
  std::atomic<std::uint32_t> retryCount{0};
  // Set by a change of the time-outs; the first wait that sees it restarts its clock.
  Watched<bool> timeoutsChanged{changed, false};

  CommandBuffer command{changed};

  // A received Z frame waits here until the application fetches it.
  Watched<bool> dataPending{changed, false};

  // Records the application reads.
  mutable Mutex recordsMutex;
  ZlyStatusRecord status KIV_GUARDED_BY(recordsMutex);
  ZlyErrStatRecord error KIV_GUARDED_BY(recordsMutex);
  ZlyDataRecord data KIV_GUARDED_BY(recordsMutex);
  // The application's record of a disk-information call.
  ZlyDiskInfo* diskTarget KIV_GUARDED_BY(recordsMutex) = nullptr;
  // kFileInfoEntries entries of a file-information call.
  ZlyFileInfo* fileTargets KIV_GUARDED_BY(recordsMutex) = nullptr;
  ProgressRecord progress KIV_GUARDED_BY(recordsMutex);

  // Takes the restart mark of the time-outs: true when it was set.
  bool TakeTimeoutsChanged() { return timeoutsChanged.exchange(false); }

  ZlyStatusRecord ReadStatus() const;
  void SetStatus(std::uint32_t value);
  std::uint32_t Status() const;
  void SetFunction(std::uint32_t function);
  void SetCommand(std::uint8_t command);
  // Clears the record and sets status END (a connection was made, a wait timed out).
  void ResetStatus();
  void SetFileName(std::string_view name);
  void ClearCounters();
  void SetCounters(std::uint32_t total, std::uint32_t totalDone, std::uint32_t data, std::uint32_t dataDone);
  void AddDone(std::uint32_t bytes);  // total and current file done; never wraps
  void SetFileCounters(std::uint32_t data, std::uint32_t dataDone);
};

}  // namespace kiv::zly
