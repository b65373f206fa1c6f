#include "log_syncer.h"

#include <fcntl.h>
#include <unistd.h>

#include "kivdb/kiv_odbc.h"
#include "platform/base/unique_fd.h"

namespace kiv::db {
namespace {

// Syncs in flight at most: the disk takes several at once and ends them together.
constexpr int kSyncThreads = 4;

UnitEnd NotSynced() {
  // Committed but maybe not on the disk: not reported as stored.
  return UnitEnd{false, kOdbcExec, u"SQLSTATE: HY000\n\tNative Error Code: 0\n\tThe log could not be synced to disk \n"};
}

}  // namespace

LogSyncer::LogSyncer(std::filesystem::path log, std::filesystem::path folder)
    : log_(std::move(log)), folder_(std::move(folder)) {
  for (int i = 0; i < kSyncThreads; ++i) threads_.emplace_back([this] { Loop(); });
}

LogSyncer::~LogSyncer() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void LogSyncer::Sync(std::vector<std::shared_ptr<UnitOfWork>> units, bool withFolder) {
  // Here, before any later batch's sync can end: no unit counts as stored before the folder
  // entry of a new log is on the disk.
  if (withFolder) {
    const kiv::UniqueFd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0 || ::fsync(folder.get()) != 0) {
      for (const auto& unit : units) unit->Finish(NotSynced());
      return;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(units));
  }
  wake_.notify_one();
}

bool LogSyncer::SyncLog() const {
  const kiv::UniqueFd log(::open(log_.c_str(), O_RDONLY | O_CLOEXEC));
  if (log.get() >= 0) return ::fdatasync(log.get()) == 0;
  // A log that is gone was folded into the book by the last connection's close, which synced
  // the book; syncing the whole file system settles it either way.
  const kiv::UniqueFd folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return folder.get() >= 0 && ::syncfs(folder.get()) == 0;
}

void LogSyncer::Loop() {
  for (;;) {
    // Every batch waiting: one sync that begins after all of them were committed covers them.
    std::deque<Batch> batches;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      batches.swap(jobs_);
    }
    const UnitEnd end = SyncLog() ? UnitEnd{true, 0, {}} : NotSynced();
    for (const Batch& batch : batches)
      for (const auto& unit : batch) unit->Finish(end);
  }
}

}  // namespace kiv::db
