// Syncs the write-ahead log of a book whose commits leave it unsynced (the writer goes on with
// its next transaction meanwhile), several syncs at a time: a batch committed while another
// batch's sync runs starts its own sync at once instead of waiting for that one to end. A
// batch's units finish when a sync that began after their commit has ended, so a unit counts
// as stored exactly when a commit synced in full would have.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "unit_of_work.h"

namespace kiv::db {

class LogSyncer {
 public:
  LogSyncer(std::filesystem::path log, std::filesystem::path folder);
  // Finishes every batch handed over first.
  ~LogSyncer();
  LogSyncer(const LogSyncer&) = delete;
  LogSyncer& operator=(const LogSyncer&) = delete;

  // Units whose transaction committed; `withFolder` first syncs the book's folder, at once (the
  // first commit of a connection may have created the log file).
  void Sync(std::vector<std::shared_ptr<UnitOfWork>> units, bool withFolder);

 private:
  using Batch = std::vector<std::shared_ptr<UnitOfWork>>;
  void Loop();
  bool SyncLog() const;

  const std::filesystem::path log_;
  const std::filesystem::path folder_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Batch> jobs_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace kiv::db
