// The syncer of a book's write-ahead log reports a committed unit as stored only when the log
// (and, for a new log, its folder) could be synced.
#include "log_syncer.h"

#include <gtest/gtest.h>

#include <future>

#include "../../../platform/tests/temp_machine.h"

namespace kiv::db::testing {
namespace {

class EndUnit : public UnitOfWork {
 public:
  bool Run(CKivOdbc&) override { return true; }
  void Finish(const UnitEnd& end) override { ended_.set_value(end); }
  UnitEnd End() { return ended_.get_future().get(); }

 private:
  std::promise<UnitEnd> ended_;
};

class LogSyncerTest : public kiv::testing::TempMachine {};

TEST_F(LogSyncerTest, UnitsCountAsStoredOnlyWhenTheLogReachedTheDisk) {
  struct Case {
    const char* name;
    bool logExists;
    bool folderExists;
    bool withFolder;
    bool stored;
  };
  const Case cases[] = {
      {"log synced", true, true, false, true},
      {"log and folder synced", true, true, true, true},
      {"log gone: the file system is synced", false, true, false, true},
      {"folder gone", false, false, false, false},
      {"folder of a new log gone", false, false, true, false},
  };
  for (const Case& c : cases) {
    const auto folder = root_ / c.name;
    if (c.folderExists) MakeDir(c.name);
    if (c.logExists) MakeFile(std::filesystem::path(c.name) / "Book.sqlite-wal", "frames");
    auto first = std::make_shared<EndUnit>();
    auto second = std::make_shared<EndUnit>();
    {
      LogSyncer syncer(folder / "Book.sqlite-wal", folder);
      syncer.Sync({first}, c.withFolder);
      syncer.Sync({second}, false);
    }
    for (const auto& unit : {first, second}) {
      const UnitEnd end = unit->End();
      EXPECT_EQ(end.committed, c.stored) << c.name;
      EXPECT_EQ(end.code, c.stored ? 0 : kOdbcExec) << c.name;
    }
  }
}

}  // namespace
}  // namespace kiv::db::testing
