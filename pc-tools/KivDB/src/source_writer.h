// The writers of the data sources: one per source, each with a connection of its own kept open
// while units arrive, and never two connections to one source at once. A writer applies its units in arrival order, several per transaction
// (group commit), and finishes each unit only after the commit that holds it. A unit that fails
// is rolled back alone: the transaction is rolled back, the units before it run again and are
// committed, and the writer goes on with the units after it, so the results are those of one
// unit at a time.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivdb/source_map.h"
#include "unit_of_work.h"

namespace kiv::db {

struct WriterSettings {
  std::uint64_t idleCloseMs = 30000;  // a writer idle this long closes its connection and ends
  std::size_t maxBatch = 64;          // units per transaction at most
  // Told, on a writer's thread, what the user must know of a source (at each connect it holds).
  std::function<void(const std::u16string& text)> notice;
};

class WriterPool {
 public:
  explicit WriterPool(WriterSettings settings = {});
  ~WriterPool();
  WriterPool(const WriterPool&) = delete;
  WriterPool& operator=(const WriterPool&) = delete;

  // Queues the unit on the writer of target, starting one when none runs. False (the unit not
  // taken) after Shutdown.
  bool Submit(const SourceTarget& target, std::shared_ptr<UnitOfWork> unit);

  // Finishes every queued unit, closes the connections and ends the writers; Submit refuses
  // from then on until Open.
  void Shutdown();
  void Open();
  // Finishes every queued unit and closes the connections, taking units all the while: a unit
  // handed over meanwhile starts a writer of its own.
  void CloseConnections();

  // The writer a target has: connection strings that lead to one database share it.
  static std::string KeyOf(const SourceTarget& target);

 private:
  class Writer;
  void Retire(Writer* writer);
  void JoinRetired();

  WriterSettings settings_;
  std::mutex mutex_;
  bool open_ = true;
  std::map<std::string, std::unique_ptr<Writer>> writers_;
  std::vector<std::unique_ptr<Writer>> retired_;
  // By source: the end of its latest writer, which the next one awaits before it connects (a
  // writer that retired or is being closed may still hold its connection).
  std::map<std::string, std::shared_future<void>> lastEnds_;
};

}  // namespace kiv::db
