// The writer of a data source: units that arrive while a transaction runs may join it, and the
// outcome is still that of one unit at a time.
#include <future>
#include <memory>

#include "db_fixture.h"
#include "source_writer.h"

namespace kiv::db::testing {
namespace {

// Inserts one code; the first run can be held until the test lets it go on.
class InsertUnit : public UnitOfWork {
 public:
  explicit InsertUnit(std::u16string code, std::shared_future<void> gate = {})
      : code_(std::move(code)), gate_(std::move(gate)) {}

  bool Run(CKivOdbc& odbc) override {
    if (gate_.valid() && !running_) {
      running_ = true;
      started_.set_value();
      gate_.wait();
    }
    std::u16string result;
    return odbc.ExecDirect(SqlStatement{u"INSERT INTO [Orders$] (code) VALUES (?)", {code_}}, result) == kOdbcOk;
  }
  void Finish(const UnitEnd& end) override { ended_.set_value(end.committed); }

  bool Committed() { return ended_.get_future().get(); }
  void WaitUntilRunning() { started_.get_future().wait(); }

 private:
  std::u16string code_;
  std::shared_future<void> gate_;
  bool running_ = false;
  std::promise<void> started_;
  std::promise<bool> ended_;
};

class Writer : public DbTest {};

TEST_F(Writer, UnitsThatJoinARunningTransactionEndAsOneAtATime) {
  ASSERT_EQ(SqliteBook("CREATE TABLE Orders (code TEXT PRIMARY KEY);"), "");
  StartWrapper();
  SourceTarget target;
  ASSERT_TRUE(ResolveSource(odbc_->GetSourceMap(), kBookConnect, target));

  WriterPool writers;
  std::promise<void> gate;
  auto first = std::make_shared<InsertUnit>(u"a", gate.get_future().share());
  ASSERT_TRUE(writers.Submit(target, first));
  first->WaitUntilRunning();
  // Queued while the first one runs: the middle one repeats its key and must fail alone.
  auto second = std::make_shared<InsertUnit>(u"b");
  auto repeated = std::make_shared<InsertUnit>(u"a");
  auto last = std::make_shared<InsertUnit>(u"d");
  for (const auto& unit : {second, repeated, last}) ASSERT_TRUE(writers.Submit(target, unit));
  gate.set_value();

  EXPECT_TRUE(first->Committed());
  EXPECT_TRUE(second->Committed());
  EXPECT_FALSE(repeated->Committed());
  EXPECT_TRUE(last->Committed());
  writers.Shutdown();
  EXPECT_EQ(SqliteBook("SELECT code FROM Orders ORDER BY code;"), "a\nb\nd\n");
}

}  // namespace
}  // namespace kiv::db::testing
