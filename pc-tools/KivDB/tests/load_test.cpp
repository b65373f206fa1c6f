// The data server under load, on SQLite and on PostgreSQL: 16 clients send inserts, two-statement
// requests and queries for a minute, among them clients that send nothing, garbage, statements
// that are refused and rows the table refuses. Every acknowledged row is stored exactly once and
// no refused one is; a kill -9 under load loses no acknowledged row and applies no half request.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "server_fixture.h"

namespace kiv::db::testing {
namespace {

using namespace std::chrono_literals;

enum class Outcome { Stored, Refused, Unknown };

// The backends under load; an SQLite book also with its write-ahead log, whose commits the
// server makes durable by syncing the log itself.
struct LoadTarget {
  Backend backend;
  bool wal;
};

class LoadTest : public ServerTest, public ::testing::WithParamInterface<LoadTarget> {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (GetParam().backend == Backend::Postgres) {
      pg_ = FreshPostgres("CREATE TABLE \"Orders\" (code TEXT, qty TEXT CHECK (qty::int >= 0));");
      ASSERT_NE(pg_, nullptr);
      dbmap_ = PostgresTarget(*pg_);
    } else {
      SqliteBook("CREATE TABLE Orders (code TEXT, qty TEXT CHECK (CAST(qty AS INTEGER) >= 0));");
      if (GetParam().wal) dbmap_ = "WAL=1\r\n";
    }
  }

  // code → how many times it is stored.
  std::map<std::string, int> Stored() {
    const std::string rows = GetParam().backend == Backend::SqliteBook
                                 ? SqliteBook("SELECT code FROM Orders;")
                                 : pg_->Psql("kivtest", "SELECT code FROM \"Orders\"");
    std::map<std::string, int> counts;
    std::size_t start = 0;
    for (std::size_t end; (end = rows.find('\n', start)) != std::string::npos; start = end + 1)
      ++counts[rows.substr(start, end - start)];
    counts.erase("ok");
    return counts;
  }

  // One request: the reply's text (terminator taken off), or nullopt when none came whole.
  std::optional<std::u16string> Ask(const std::u16string& request) const {
    const Exchange answer = Send(WideZ(request));
    if (!answer.closed || answer.reply.size() < 2 || answer.reply.size() % 2 != 0 ||
        answer.reply.compare(answer.reply.size() - 2, 2, std::string(2, '\0')) != 0)
      return std::nullopt;
    return kiv::utf16le::FromBytes(answer.reply.substr(0, answer.reply.size() - 2));
  }

  struct Ledger {
    std::mutex lock;
    std::map<std::string, Outcome> codes;  // every code a client sent, by how it was answered
    void Note(const std::string& code, Outcome outcome) {
      const std::lock_guard guard(lock);
      codes[code] = outcome;
    }
  };

  // A writing client: inserts (some refused by the table), and two-statement requests whose
  // second statement is refused for half of them, taking the first one with it.
  void Writer(int client, std::chrono::steady_clock::time_point until, Ledger& ledger) const {
    const std::u16string book = kGeneBookConnect;
    for (int n = 0; std::chrono::steady_clock::now() < until && !gone_; ++n) {
      const std::string tag = "c" + std::to_string(client) + "-" + std::to_string(n);
      if (n % 3 == 2) {
        const bool refused = n % 6 == 5;
        const std::string first = tag + "a";
        const std::string second = tag + "b";
        const auto reply = Ask(u"ODBC_EXEC2_W\t" + book + u"\tINSERT INTO [Orders$] (code, qty) VALUES ('" + U16(first) +
                               u"', '1')\tINSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')\t" + U16(second) + u"\t" +
                               (refused ? u"-1" : u"2"));
        const Outcome outcome = !reply ? Outcome::Unknown : reply->empty() ? Outcome::Stored : Outcome::Refused;
        ledger.Note(first, outcome);
        ledger.Note(second, outcome);
      } else {
        const bool refused = n % 7 == 6;
        const auto reply = Ask(u"ODBC_EXEC_W\t" + book + u"\tINSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')\t" +
                               U16(tag) + (refused ? u"\t-5" : u"\t5"));
        ledger.Note(tag, !reply ? Outcome::Unknown : reply->empty() ? Outcome::Stored : Outcome::Refused);
      }
    }
  }

  PostgresServer* pg_ = nullptr;
  std::string dbmap_;
  mutable std::atomic<bool> gone_{false};
};

TEST_P(LoadTest, EveryAcknowledgedRowIsStoredOnceAndNoRefusedOne) {
  Start("COUNT=64\r\n", dbmap_);
  const auto until = std::chrono::steady_clock::now() + 60s;
  Ledger ledger;
  std::atomic<int> badQueries{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 10; ++c) clients.emplace_back([&, c] { Writer(c, until, ledger); });
  for (int c = 0; c < 2; ++c) {
    clients.emplace_back([&] {
      while (std::chrono::steady_clock::now() < until) {
        const auto reply = Ask(std::u16string(u"ODBC_SELECT_W\t") + kGeneBookConnect +
                               u"\tSELECT count(*) FROM [Orders$] WHERE code = 'c0-0'");
        if (!reply || (*reply != u"0" && *reply != u"1")) ++badQueries;
      }
    });
  }
  // Clients that hold a connection and send nothing, or a part, or garbage, or what is refused.
  clients.emplace_back([&] {
    while (std::chrono::steady_clock::now() < until) {
      const int fd = ConnectLoopback(port_);
      std::this_thread::sleep_for(500ms);
      ::close(fd);
    }
  });
  clients.emplace_back([&] {
    const std::vector<std::string> hostile = {
        std::string(8192, 'A'), "\x01\x02\x03", Wide(u"ODBC_EXEC_W\tDriver={Nope};\tx"),
        WideZ(u"ODBC_EXEC_W\t" + std::u16string(kGeneBookConnect) + u"\tDROP TABLE [Orders$]\t"),
        WideZ(u"ODBC_EXEC_W\t" + std::u16string(kGeneBookConnect) + u"\tINSERT INTO [Orders$] VALUES ('%n')\tx"),
        WideZ(u"ODBC_EXEC2_W\t" + std::u16string(kGeneBookConnect) + u"\tDELETE FROM [Orders$]\tDROP TABLE [Orders$]\t")};
    for (std::size_t n = 0; std::chrono::steady_clock::now() < until; ++n) {
      if (n % 2 == 0) {
        Send({hostile[n / 2 % hostile.size()]}, 0, true);
      } else {
        // A client that goes away in the middle of its request.
        const int fd = ConnectLoopback(port_);
        const std::string part = WideZ(u"ODBC_EXEC_W\t").substr(0, 9);
        ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
        ::close(fd);
      }
    }
  });
  for (int c = 0; c < 2; ++c) {
    clients.emplace_back([&] {
      while (std::chrono::steady_clock::now() < until) {
        if (Send(WideZ(u"TIME_GET")).reply.size() != 16) ++badQueries;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(badQueries, 0);

  const auto stored = Stored();
  std::size_t acknowledged = 0;
  for (const auto& [code, outcome] : ledger.codes) {
    const auto found = stored.find(code);
    const int count = found == stored.end() ? 0 : found->second;
    EXPECT_NE(outcome, Outcome::Unknown) << code;
    if (outcome == Outcome::Stored) {
      ++acknowledged;
      EXPECT_EQ(count, 1) << code;
    } else {
      EXPECT_EQ(count, 0) << code;
    }
  }
  EXPECT_GT(acknowledged, 1000u);
  EXPECT_EQ(stored.size(), acknowledged);
}

TEST_P(LoadTest, KillNineLosesNoAcknowledgedRowAndAppliesNoHalfRequest) {
  Start("COUNT=64\r\n", dbmap_);
  Ledger ledger;
  std::vector<std::thread> clients;
  // The clients write until the server is gone.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  for (int c = 0; c < 16; ++c) clients.emplace_back([&, c] { Writer(c, until, ledger); });
  // Under load: many rows acknowledged, more on their way.
  const auto acknowledgedSoFar = [&] {
    const std::lock_guard guard(ledger.lock);
    return std::count_if(ledger.codes.begin(), ledger.codes.end(),
                         [](const auto& entry) { return entry.second == Outcome::Stored; });
  };
  for (int waited = 0; acknowledgedSoFar() < 200 && waited < kBoundMs; waited += 10) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(::kill(pid_, SIGKILL), 0);
  gone_ = true;
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  for (auto& t : clients) t.join();

  const auto stored = Stored();
  std::size_t acknowledged = 0;
  for (const auto& [code, outcome] : ledger.codes) {
    const auto found = stored.find(code);
    const int count = found == stored.end() ? 0 : found->second;
    acknowledged += outcome == Outcome::Stored ? 1 : 0;
    // Unknown: the server went away before answering; the request is there once or not at all.
    EXPECT_EQ(count, outcome == Outcome::Stored ? 1 : outcome == Outcome::Refused ? 0 : count > 0 ? 1 : 0) << code;
    // The two rows of one request are there together or not at all.
    if (code.back() == 'a') {
      const auto other = stored.find(code.substr(0, code.size() - 1) + "b");
      EXPECT_EQ(count, other == stored.end() ? 0 : other->second) << code;
    }
  }
  EXPECT_GT(acknowledged, 0u);
  // The server starts again on the same data and serves.
  pid_ = Spawn();
  ASSERT_TRUE(WaitForPort(port_));
  EXPECT_EQ(Ask(u"ODBC_EXEC_W\t" + std::u16string(kGeneBookConnect) +
                u"\tINSERT INTO [Orders$] (code, qty) VALUES ('%s','%s')\tafter\t1"),
            u"");
}

INSTANTIATE_TEST_SUITE_P(Backends, LoadTest,
                         ::testing::Values(LoadTarget{Backend::SqliteBook, false}, LoadTarget{Backend::SqliteBook, true},
                                           LoadTarget{Backend::Postgres, false}),
                         [](const auto& info) {
                           return info.param.backend == Backend::Postgres ? "Postgres" : info.param.wal ? "SqliteWal" : "Sqlite";
                         });

}  // namespace
}  // namespace kiv::db::testing
