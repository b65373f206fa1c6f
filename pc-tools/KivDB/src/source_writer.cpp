#include "source_writer.h"

#include <algorithm>
#include <utility>

#include "applied_pairs.h"
#include "insert_batch.h"
#include "kivdb/kiv_odbc.h"
#include "log_syncer.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"

namespace kiv::db {

using UnitPtr = std::shared_ptr<UnitOfWork>;

namespace {
// Old SQLite builds bind at most 999 values in one statement.
constexpr std::size_t kMaxJoinedValues = 999;
}  // namespace

class WriterPool::Writer {
 public:
  // `before`: the end of the source's previous writer, which may still be closing.
  Writer(WriterPool& pool, SourceTarget target, std::shared_future<void> before)
      : pool_(pool), target_(std::move(target)), joins_(JoinsInserts(target_)), before_(std::move(before)) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~Writer() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Under the pool's lock.
  bool Push(UnitPtr unit) {
    const std::lock_guard lock(mutex_);
    if (retired_) return false;
    queue_.push_back(std::move(unit));
    wake_.notify_all();
    return true;
  }

  std::shared_future<void> Ended() const { return ended_; }

  // Under the pool's lock: true when the writer had nothing queued and now takes no more.
  bool RetireIfIdle() {
    const std::lock_guard lock(mutex_);
    if (!queue_.empty()) return false;
    retired_ = true;
    return true;
  }

 private:
  void Loop() {
    // One connection per source at a time: a second one would wait on the first one's locks
    // only as long as the driver's busy timeout and then fail its units ("database is locked").
    if (before_.valid()) before_.wait();
    for (;;) {
      std::vector<UnitPtr> batch;
      {
        std::unique_lock lock(mutex_);
        const std::uint64_t idleUntil = kiv::clock::DeadlineAfter(pool_.settings_.idleCloseMs);
        kiv::clock::WaitUntil(lock, wake_, idleUntil, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) {
          if (stop_) break;
          lock.unlock();
          pool_.Retire(this);
          lock.lock();
          if (retired_) break;
          continue;
        }
        TakeQueued(batch);
      }
      const bool alone = batch.size() == 1 && batch.front()->RunsAlone();
      Apply(batch);
      // What such a unit may have set stays with its connection: the next unit gets a new one.
      if (alone) odbc_.Disconnect();
    }
    odbc_.Disconnect();
    odbc_.Exit();
    endedPromise_.set_value();
  }

  // The connection, opened (again) when there is none or the last one broke; the text folder's
  // tables loaded again when its files changed on disk.
  bool Ready(UnitEnd& failure) {
    if (odbc_.Connected() && odbc_.ConnectionLost()) odbc_.Disconnect();
    if (!odbc_.Connected()) {
      odbc_.Exit();
      std::int32_t rc = odbc_.Init();
      if (rc == kOdbcOk) rc = odbc_.ConnectTarget(target_);
      if (rc == kOdbcOk && target_.walBook) UseLogSyncer();
      if (rc == kOdbcOk && odbc_.AutoCommit(false) != 0) rc = kOdbcConnect;
      if (rc != kOdbcOk) {
        failure = UnitEnd{false, kOdbcConnect, {}};
        odbc_.GetSQLErrMsg(failure.error);
        odbc_.Disconnect();
        return false;
      }
      CheckRecordTable();
      return true;
    }
    if (!odbc_.RefreshTextFolder() || (target_.kind == SourceKind::TextFolder && odbc_.AutoCommit(false) != 0)) {
      failure = UnitEnd{false, kOdbcConnect, {}};
      odbc_.Disconnect();
      return false;
    }
    return true;
  }

  // The record of stored pairs, made here when it is missing (a text folder keeps it in a file of
  // its own); a user without the right to make it is told once what its owner must run.
  void CheckRecordTable() {
    if (target_.kind == SourceKind::TextFolder || EnsureRecordTable(odbc_)) return;
    if (pool_.settings_.notice) pool_.settings_.notice(NoRecordTableNotice(target_));
  }

  // Ends the transaction: committed (0 when it was) or rolled back; the next unit starts in a
  // session of its own.
  std::int32_t EndTransaction(bool commit) {
    const std::int32_t rc = odbc_.Commit(commit);
    odbc_.ResetSession();
    return rc;
  }

  // Moves queued units into `units` up to a batch; a unit that runs alone goes in a batch of
  // its own. Under mutex_.
  void TakeQueued(std::vector<UnitPtr>& units) {
    if (!units.empty() && units.front()->RunsAlone()) return;
    while (!queue_.empty() && units.size() < pool_.settings_.maxBatch) {
      if (queue_.front()->RunsAlone() && !units.empty()) return;
      units.push_back(std::move(queue_.front()));
      queue_.pop_front();
      if (units.back()->RunsAlone()) return;
    }
  }

  // A book in write-ahead-log mode: its commits leave the log to the syncer, which syncs while
  // this thread runs the next transaction. Without it, every commit syncs the log itself.
  void UseLogSyncer() {
    logSynced_ = odbc_.LeaveLogSyncToCaller();
    syncFolder_ = true;
    if (logSynced_ && !syncer_)
      syncer_ = std::make_unique<LogSyncer>(target_.hostPath.string() + "-wal", target_.hostPath.parent_path());
  }

  // Units of a transaction that committed: finished now, or once the log is on the disk.
  void Stored(std::vector<UnitPtr>& units) {
    if (logSynced_) {
      syncer_->Sync(std::move(units), std::exchange(syncFolder_, false));
    } else {
      for (const UnitPtr& unit : units) unit->Finish(UnitEnd{true, 0, {}});
    }
    units.clear();
  }

  void Apply(std::vector<UnitPtr>& batch) {
    // A connection that broke under the batch is opened again once and the units that were
    // not finished run on the new one.
    for (int attempt = 0; attempt < 2 && !batch.empty(); ++attempt) {
      UnitEnd failure;
      if (!Ready(failure)) {
        for (const UnitPtr& unit : batch) unit->Finish(failure);
        return;
      }
      if (RunTogether(batch, true)) return;
      odbc_.Disconnect();
    }
    UnitEnd lost{false, kOdbcConnect, u"SQLSTATE: 08S01\n\tNative Error Code: 0\n\tThe connection was lost \n"};
    for (const UnitPtr& unit : batch) unit->Finish(lost);
    batch.clear();
  }

  // Moves units queued meanwhile into `units`, up to a batch; false when none came.
  bool TakeMore(std::vector<UnitPtr>& units) {
    const std::lock_guard lock(mutex_);
    const std::size_t before = units.size();
    TakeQueued(units);
    return units.size() > before;
  }

  // How many units from `first` on run as one joined INSERT: units with the same plain INSERT,
  // as many as one statement binds, counted down to a power of two so that a statement is
  // prepared in a few shapes only; 1 when the unit runs alone.
  std::size_t JoinableFrom(const std::vector<UnitPtr>& units, std::size_t first) const {
    const SqlStatement* head = units[first]->JoinableInsert();
    if (head == nullptr) return 1;
    const std::size_t perRow = std::max<std::size_t>(1, head->params.size());
    std::size_t run = 1;
    while (first + run < units.size() && (run + 1) * perRow <= kMaxJoinedValues) {
      const SqlStatement* next = units[first + run]->JoinableInsert();
      if (next == nullptr || next->params.size() != head->params.size() || next->text != head->text) break;
      ++run;
    }
    std::size_t count = 1;
    while (count * 2 <= run) count *= 2;
    return count;
  }

  bool RunJoined(const std::vector<UnitPtr>& units, std::size_t first, std::size_t count) {
    const SqlStatement& head = *units[first]->JoinableInsert();
    const std::u16string text = JoinedInsertText(head.text, PlainInsertTuple(head.text), count);
    std::vector<std::u16string_view> values;
    values.reserve(count * head.params.size());
    for (std::size_t u = first; u < first + count; ++u)
      for (const std::u16string& value : units[u]->JoinableInsert()->params) values.push_back(value);
    std::u16string result;
    return odbc_.ExecDirect(text, values, StatementScope::Rows, result) == kOdbcOk;
  }

  // Runs units from `next` on until one fails; returns where it stopped (units.size() when all
  // ran). `joinFailed` tells that a joined INSERT failed there, which unit of it is not known.
  std::size_t RunFrom(const std::vector<UnitPtr>& units, std::size_t next, bool join, bool& joinFailed) {
    while (next < units.size()) {
      const std::size_t count = join ? JoinableFrom(units, next) : 1;
      if (count > 1 ? !RunJoined(units, next, count) : !units[next]->Run(odbc_)) {
        joinFailed = count > 1;
        return next;
      }
      next += count;
    }
    return next;
  }

  // Runs the units in one transaction, splitting it at each unit that fails. With `grow`, units
  // that arrive while these run join the transaction before it commits (they would otherwise
  // wait for this commit and then for one of their own). Units next to each other that insert
  // one row each with the same statement run as one statement (a round trip to the server and
  // a statement run for all of them); when that fails, the transaction is rolled back and runs
  // again unit by unit. Units finished here leave `units`; false when the connection broke (the
  // rest are left to the caller).
  bool RunTogether(std::vector<UnitPtr>& units, bool grow = false) {
    bool join = joins_;
    while (!units.empty()) {
      std::size_t failed = 0;
      bool joinFailed = false;
      do {
        failed = RunFrom(units, failed, join, joinFailed);
      } while (failed == units.size() && grow && TakeMore(units));
      if (joinFailed) {
        EndTransaction(false);
        if (odbc_.ConnectionLost()) return false;
        join = false;
        continue;
      }
      if (failed == units.size()) {
        if (EndTransaction(true) == 0) {
          Stored(units);
          return true;
        }
        EndTransaction(false);
        if (odbc_.ConnectionLost()) return false;
        // Which unit the commit could not take is told only by committing them one by one.
        if (units.size() > 1) return OneByOne(units);
        UnitEnd end{false, kOdbcExec, {}};
        odbc_.GetSQLErrMsg(end.error);
        units.front()->Finish(end);
        units.clear();
        return true;
      }
      EndTransaction(false);
      if (odbc_.ConnectionLost()) return false;
      units[failed]->Finish(UnitEnd{false, 0, {}});
      std::vector<UnitPtr> before(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(failed));
      units.erase(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(failed) + 1);
      if (!before.empty() && !RunTogether(before)) {
        units.insert(units.begin(), before.begin(), before.end());
        return false;
      }
    }
    return true;
  }

  bool OneByOne(std::vector<UnitPtr>& units) {
    while (!units.empty()) {
      std::vector<UnitPtr> one{units.front()};
      if (!RunTogether(one)) return false;
      units.erase(units.begin());
    }
    return true;
  }

  WriterPool& pool_;
  const SourceTarget target_;
  const bool joins_;
  const std::shared_future<void> before_;
  std::promise<void> endedPromise_;
  const std::shared_future<void> ended_ = endedPromise_.get_future().share();
  CKivOdbc odbc_;
  bool logSynced_ = false;   // this connection's commits leave the log to syncer_
  bool syncFolder_ = false;  // the next sync also syncs the book's folder
  std::unique_ptr<LogSyncer> syncer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<UnitPtr> queue_;
  bool stop_ = false;
  bool retired_ = false;
  std::thread thread_;
};

WriterPool::WriterPool(WriterSettings settings) : settings_(settings) {}

WriterPool::~WriterPool() { Shutdown(); }

std::string WriterPool::KeyOf(const SourceTarget& target) {
  std::string key = std::to_string(static_cast<int>(target.kind)) + (target.namedBook ? "b:" : ":");
  if (target.kind == SourceKind::Odbc)
    key += kiv::text::Utf16ToUtf8(target.driverConnect);
  else
    key += target.hostPath.string();
  return key;
}

bool WriterPool::Submit(const SourceTarget& target, std::shared_ptr<UnitOfWork> unit) {
  JoinRetired();
  const std::lock_guard lock(mutex_);
  if (!open_) return false;
  const std::string key = KeyOf(target);
  auto found = writers_.find(key);
  if (found == writers_.end()) {
    std::shared_future<void>& last = lastEnds_[key];
    found = writers_.emplace(key, std::make_unique<Writer>(*this, target, last)).first;
    last = found->second->Ended();
  }
  return found->second->Push(std::move(unit));
}

void WriterPool::Retire(Writer* writer) {
  const std::lock_guard lock(mutex_);
  if (!writer->RetireIfIdle()) return;
  for (auto it = writers_.begin(); it != writers_.end(); ++it) {
    if (it->second.get() != writer) continue;
    retired_.push_back(std::move(it->second));
    writers_.erase(it);
    return;
  }
}

void WriterPool::JoinRetired() {
  std::vector<std::unique_ptr<Writer>> done;
  {
    const std::lock_guard lock(mutex_);
    done.swap(retired_);
  }
  done.clear();  // joins
}

void WriterPool::Shutdown() {
  std::map<std::string, std::unique_ptr<Writer>> writers;
  {
    const std::lock_guard lock(mutex_);
    open_ = false;
    writers.swap(writers_);
  }
  writers.clear();  // each drains its queue, then ends
  JoinRetired();
}

void WriterPool::CloseConnections() {
  std::map<std::string, std::unique_ptr<Writer>> writers;
  {
    const std::lock_guard lock(mutex_);
    writers.swap(writers_);
  }
  writers.clear();  // each drains its queue, then ends
  JoinRetired();
}

void WriterPool::Open() {
  const std::lock_guard lock(mutex_);
  open_ = true;
}

}  // namespace kiv::db
