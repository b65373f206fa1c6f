// The writer of a data source: units that arrive while a transaction runs may join it, rows of
// one INSERT may run as one statement, and the outcome is still that of one unit at a time.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "db_fixture.h"
#include "request_unit.h"
#include "source_writer.h"

namespace kiv::db::testing {
namespace {

// Inserts one code; the first run can be held until the test lets it go on, before its insert
// or, with `insertFirst`, after it (its transaction then holds the source's write lock).
class InsertUnit : public UnitOfWork {
 public:
  explicit InsertUnit(std::u16string code, std::shared_future<void> gate = {}, bool insertFirst = false)
      : code_(std::move(code)), gate_(std::move(gate)), insertFirst_(insertFirst) {}

  bool Run(CKivOdbc& odbc) override {
    std::u16string result;
    bool ok = true;
    if (insertFirst_) ok = odbc.ExecDirect(SqlStatement{kInsert, {code_}}, result) == kOdbcOk;
    if (gate_.valid() && !running_) {
      running_ = true;
      started_.set_value();
      gate_.wait();
    }
    if (!insertFirst_) ok = odbc.ExecDirect(SqlStatement{kInsert, {code_}}, result) == kOdbcOk;
    return ok;
  }
  void Finish(const UnitEnd& end) override { endedPromise_.set_value(end.committed); }

  bool Committed() { return ended_.get(); }
  bool EndedWithin(std::chrono::milliseconds bound) { return ended_.wait_for(bound) == std::future_status::ready; }
  void WaitUntilRunning() { started_.get_future().wait(); }

 private:
  static constexpr char16_t kInsert[] = u"INSERT INTO \"Orders\" (code) VALUES (?)";
  std::u16string code_;
  std::shared_future<void> gate_;
  bool insertFirst_;
  bool running_ = false;
  std::promise<void> started_;
  std::promise<bool> endedPromise_;
  std::shared_future<bool> ended_ = endedPromise_.get_future().share();
};

// Submits a unit inserting "a" that holds the writer in its first run until `gate` is set, so
// that the units submitted next queue up and run together.
std::shared_ptr<InsertUnit> HoldWriter(WriterPool& writers, const SourceTarget& target, std::promise<void>& gate) {
  auto held = std::make_shared<InsertUnit>(u"a", gate.get_future().share());
  if (!writers.Submit(target, held)) return nullptr;
  held->WaitUntilRunning();
  return held;
}

class Writer : public DbTest {};

TEST_F(Writer, UnitsThatJoinARunningTransactionEndAsOneAtATime) {
  ASSERT_EQ(SqliteBook("CREATE TABLE Orders (code TEXT PRIMARY KEY);"), "");
  StartWrapper();
  SourceTarget target;
  ASSERT_TRUE(ResolveSource(odbc_->GetSourceMap(), kBookConnect, target));

  WriterPool writers;
  std::promise<void> gate;
  const auto first = HoldWriter(writers, target, gate);
  ASSERT_NE(first, nullptr);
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

// A unit handed over while the server stops, when the closing writer is still in a long
// transaction, starts a writer of its own: that one waits for the first to end instead of
// meeting its lock and failing once the driver's busy timeout (made short here) ran out.
TEST_F(Writer, AWriterStartedWhileTheLastOneClosesWaitsForItsEnd) {
  ASSERT_EQ(SqliteBook("CREATE TABLE Orders (code TEXT PRIMARY KEY);"), "");
  StartWrapper();
  SourceTarget target;
  ASSERT_TRUE(ResolveSource(odbc_->GetSourceMap(), kBookConnect, target));
  const std::size_t timeout = target.driverConnect.find(u"Timeout=5000;");
  ASSERT_NE(timeout, std::u16string::npos);
  target.driverConnect.replace(timeout, 13, u"Timeout=100;");

  WriterPool writers;
  std::promise<void> gate;
  auto held = std::make_shared<InsertUnit>(u"a", gate.get_future().share(), true);
  ASSERT_TRUE(writers.Submit(target, held));
  held->WaitUntilRunning();
  std::atomic<bool> closing = false;
  std::thread stop([&] {
    closing = true;
    writers.CloseConnections();
  });
  while (!closing) std::this_thread::yield();
  // Lets the close take the writer out of the pool first (a unit handed over before that
  // would only queue on the closing writer).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto later = std::make_shared<InsertUnit>(u"b");
  EXPECT_TRUE(writers.Submit(target, later));
  EXPECT_FALSE(later->EndedWithin(std::chrono::milliseconds(400)));
  gate.set_value();
  stop.join();
  EXPECT_TRUE(held->Committed());
  EXPECT_TRUE(later->Committed());
  writers.Shutdown();
  EXPECT_EQ(SqliteBook("SELECT code FROM Orders ORDER BY code;"), "a\nb\n");
}

// Requests that insert one row each with the same statement, queued together.
class JoinedInserts : public DbTest, public ::testing::WithParamInterface<Backend> {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    if (GetParam() == Backend::Postgres) {
      pg_ = FreshPostgres("CREATE TABLE \"Orders\" (code TEXT PRIMARY KEY);");
      ASSERT_NE(pg_, nullptr);
      StartWrapper(PostgresTarget(*pg_, "Book.xls"));
    } else {
      ASSERT_EQ(SqliteBook("CREATE TABLE Orders (code TEXT PRIMARY KEY);"), "");
      StartWrapper();
    }
  }
  std::string Codes() {
    if (GetParam() == Backend::SqliteBook) return SqliteBook("SELECT code FROM Orders ORDER BY code;");
    const std::string rows = pg_->Psql("kivtest", "SELECT code FROM \"Orders\" ORDER BY code");
    return rows.size() >= 3 ? rows.substr(0, rows.size() - 3) : rows;
  }
  PostgresServer* pg_ = nullptr;
};

TEST_P(JoinedInserts, AFailingRowFailsAloneAndTheRowsAroundItAreStored) {
  SourceTarget target;
  ASSERT_TRUE(ResolveSource(odbc_->GetSourceMap(), kBookConnect, target));
  WriterPool writers;
  std::promise<void> gate;
  const auto first = HoldWriter(writers, target, gate);
  ASSERT_NE(first, nullptr);
  // Queued while the first runs, so that they run together: the repeated keys fail, the rest
  // are stored, whatever statement their rows were put in.
  const std::vector<std::pair<std::u16string, bool>> rows{
      {u"b", true}, {u"c", true}, {u"a", false}, {u"e", true}, {u"f", true},
      {u"g", true}, {u"h", true}, {u"b", false}, {u"i", true}, {u"j", true}};
  std::vector<std::future<bool>> ends;
  for (const auto& [code, stored] : rows) {
    auto end = std::make_shared<std::promise<bool>>();
    ends.push_back(end->get_future());
    std::vector<RequestStep> steps{
        RequestStep{RequestStep::Kind::Exec, SqlStatement{u"INSERT INTO \"Orders\" (code) VALUES (?)", {code}}, {}, 0, {}, {}}};
    ASSERT_TRUE(writers.Submit(target, std::make_shared<RequestUnit>(std::move(steps), [end](RequestUnit&, const UnitEnd& e) {
                                 end->set_value(e.committed);
                               })));
  }
  gate.set_value();
  EXPECT_TRUE(first->Committed());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(ends[i].get(), rows[i].second) << U8(rows[i].first);
  writers.Shutdown();
  EXPECT_EQ(Codes(), "a\nb\nc\ne\nf\ng\nh\ni\nj\n");
}

INSTANTIATE_TEST_SUITE_P(Backends, JoinedInserts, ::testing::Values(Backend::SqliteBook, Backend::Postgres),
                         [](const auto& info) { return info.param == Backend::SqliteBook ? "Sqlite" : "Postgres"; });

}  // namespace
}  // namespace kiv::db::testing
