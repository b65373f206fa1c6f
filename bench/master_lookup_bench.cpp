// Looking a key up in a master file of a million records, as the screen does for a lookup
// field, and the bare binary search, beside an indexed SQLite SELECT of the same records in the
// same run; then the system calls each kind of lookup makes, counted by tracing a child process.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_times.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_lookup.h"
#include "kivapp/kiv_mt.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/utf16le.h"

namespace {

// Measures several ways to find the same random keys in the same million records: three through
// the master file code and one through SQLite. They share one data set, built on first use and
// removed at exit. main first runs the timed benchmarks and prints each time against SQLite's,
// then repeats the three master file lookups in traced child processes to count their system
// calls.
constexpr int kRecords = 1'000'000;
constexpr const char16_t* kMasterPath = u"\\KIV\\MT\\ITEMS.txt";

// Eight digits with leading zeros make text order equal to number order, so records written by
// rising i are sorted as the binary search needs. KeyOf(5) is 00000010 and the last key is
// 01999998.
std::u16string KeyOf(int i) { return kiv::text::Format(u"%08d", i * 2); }  // odd numbers are absent

// Creates the folder tree, the lookup settings, the master file and the database once. The order
// matters: the machine root is set before paths under \KIV are used, and the settings file is
// written before it is read.
struct Data {
  std::filesystem::path root;
  sqlite3* db = nullptr;
  std::vector<std::u16string> keys;  // present keys in random order
  kiv::app::CKivLookupMan lookups;   // the screen's lookup of field 2001 in ITEMS.txt

  Data() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-mtbench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\n";
    std::filesystem::create_directories(root / "device" / "KIV" / "MT");
    std::filesystem::create_directories(root / "device" / "KIV" / "INI");
    std::filesystem::create_directories(root / "device" / "KIV" / "BIN");
    kiv::machine::Use(root);
    kiv::app::SetProgramFolder(u"\\KIV\\BIN");
    // The bytes FF FE are the UTF-16 little-endian byte order mark. The stream closes at the end
    // of the statement, so the file is complete when Open reads it.
    std::ofstream(root / "device" / "KIV" / "INI" / "app.ini", std::ios::binary)
        << "\xFF\xFE"
        << kiv::utf16le::ToBytes(u"[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n[LOOKUP_2001]\r\nFILENAME=ITEMS.txt\r\n"
                                 u"SET=3001=1,3002=2\r\n");
    kiv::app::CKivIni ini;
    ini.Open(u"\\KIV\\INI\\app.ini");
    lookups.ReadSpec(ini, u"LOOKUP");

    std::u16string text = u"CODE    \tNAME        \tPRICE \r\n";
    for (int i = 0; i < kRecords; ++i) {
      // Header and records all have the same length: 8 + 1 + 12 + 1 + 6 + 2 = 30 characters, or 60
      // bytes in UTF-16. Record 5 is its key, Item 0000005 and a price of 5 padded to six places.
      text += KeyOf(i) + kiv::text::Format(u"\tItem %07d\t%6d\r\n", i, i % 100000);
    }
    std::ofstream(root / "device" / "KIV" / "MT" / "ITEMS.txt", std::ios::binary)
        << "\xFF\xFE" << kiv::utf16le::ToBytes(text);

    sqlite3_open((root / "items.db").c_str(), &db);
    // One transaction around the inserts avoids a commit per row. The index is created after the
    // rows are in, which is cheaper than updating it a million times.
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE items(code TEXT, name TEXT, price TEXT); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < kRecords; ++i) {
      const std::u16string key = KeyOf(i);
      const std::u16string name = kiv::text::Format(u"Item %07d", i);
      const std::u16string price = kiv::text::Format(u"%6d", i % 100000);
      // The length is in bytes, two per character. SQLITE_TRANSIENT makes SQLite take its own
      // copy, since these strings die at the end of each pass.
      sqlite3_bind_text16(insert, 1, key.data(), static_cast<int>(key.size() * 2), SQLITE_TRANSIENT);
      sqlite3_bind_text16(insert, 2, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
      sqlite3_bind_text16(insert, 3, price.data(), static_cast<int>(price.size() * 2), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT; CREATE INDEX items_code ON items(code);", nullptr, nullptr, nullptr);

    // The fixed seed gives the same 4096 keys in each run. They are drawn from the written
    // records, so a lookup that finds nothing is an error.
    std::mt19937 random(1);
    for (int i = 0; i < 4096; ++i) keys.push_back(KeyOf(static_cast<int>(random() % kRecords)));
  }

  ~Data() {
    sqlite3_close(db);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

// Built at the first call and destroyed at normal exit. The traced children leave through _exit,
// which runs no destructors, so they don't delete the folder the parent still uses.
Data& TheData() {
  static Data data;
  return data;
}

// What a lookup field costs: the screen's call, the master file found and mapped at its first
// lookup and kept.
bool LookupCall(Data& data, const std::u16string& key, std::u16string& record) {
  return data.lookups.LookupRecord(2001, key, record) == 0;
}

// The binary search alone, the file mapped and its header read once.
bool BareSearch(kiv::app::CKivMT& master, const std::u16string& key, std::u16string& record) {
  return master.Lookup(key, record) == 1;
}

// The C interface used as a one-off: open (header), search, close.
bool OpenSearchClose(const std::u16string& key, char16_t (&record)[2048]) {
  kiv::app::KIVMT_HANDLE master = kiv::app::KivMT_Open(kMasterPath);
  const bool found = kiv::app::KivMT_Lookup(master, key.c_str(), record, 2048) == 1;
  kiv::app::KivMT_Close(master);
  return found;
}

void MasterLookupCall(benchmark::State& state) {
  // Fetching the data before the loop keeps its construction out of the timing.
  Data& data = TheData();
  std::size_t next = 0;
  std::u16string record;
  for (auto _ : state) {
    if (!LookupCall(data, data.keys[next++ % data.keys.size()], record)) state.SkipWithError("key not found");
    // Keeps the compiler from dropping a lookup whose result is otherwise unused.
    benchmark::DoNotOptimize(record);
  }
}
// The function name is the key under which main looks up the time, and main prints it as
// microseconds, so both must stay in step with it.
BENCHMARK(MasterLookupCall)->Unit(benchmark::kMicrosecond);

void MasterFileSearch(benchmark::State& state) {
  Data& data = TheData();
  kiv::app::CKivMT master;
  master.SetFileName(kMasterPath);
  // Reads the header before the loop, so that the timed part is the search alone.
  master.GetFiledDefine();
  std::size_t next = 0;
  std::u16string record;
  for (auto _ : state) {
    if (!BareSearch(master, data.keys[next++ % data.keys.size()], record)) state.SkipWithError("key not found");
    benchmark::DoNotOptimize(record);
  }
  // kAvgIterations divides the total by the number of iterations. Halving a million records takes
  // about 20 steps, a figure to hold the result against.
  state.counters["lines read"] = benchmark::Counter(static_cast<double>(master.LinesRead()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(MasterFileSearch)->Unit(benchmark::kMicrosecond);

void MasterFileOpenSearchClose(benchmark::State& state) {
  Data& data = TheData();
  std::size_t next = 0;
  char16_t record[2048];
  for (auto _ : state) {
    if (!OpenSearchClose(data.keys[next++ % data.keys.size()], record)) state.SkipWithError("key not found");
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(MasterFileOpenSearchClose)->Unit(benchmark::kMicrosecond);

// The peer: a prepared SELECT through the index on the same records.
void SqliteIndexedSelect(benchmark::State& state) {
  Data& data = TheData();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(data.db, "SELECT code, name, price FROM items WHERE code = ?", -1, &select, nullptr);
  std::size_t next = 0;
  std::u16string record;
  for (auto _ : state) {
    const std::u16string& key = data.keys[next++ % data.keys.size()];
    // SQLITE_STATIC avoids a copy and is allowed because the key lives in data.keys, which stays
    // unchanged while the statement uses it.
    sqlite3_bind_text16(select, 1, key.data(), static_cast<int>(key.size() * 2), SQLITE_STATIC);
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("key not found");
    record.clear();
    for (int column = 0; column < 3; ++column) {
      // The column pointers are valid only until the statement is stepped or reset, so the text is
      // copied out first. This also gives SQLite the work of delivering a whole record.
      record += static_cast<const char16_t*>(sqlite3_column_text16(select, column));
      record += u'\t';
    }
    // Without the reset, the next bind on this statement would be refused.
    sqlite3_reset(select);
    benchmark::DoNotOptimize(record);
  }
  sqlite3_finalize(select);
}
BENCHMARK(SqliteIndexedSelect)->Unit(benchmark::kMicrosecond);

// The system calls that `calls` runs of `lookup` make, counted in a traced child: the child
// runs one lookup first (so that what is kept is in place), then the counted ones between two
// marker calls. -1 when the child cannot be traced.
double SystemCallsPerLookup(const std::function<void()>& lookup, int calls) {
  // The child works on its own copy of memory, so whatever the lookup changes there does not reach
  // the parent.
  const pid_t child = ::fork();
  if (child == 0) {
    ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    ::raise(SIGSTOP);
    lookup();
    ::syscall(SYS_getppid);
    for (int i = 0; i < calls; ++i) lookup();
    ::syscall(SYS_getppid);
    ::_exit(0);
  }
  int status = 0;
  // Waits for the child to stop itself with SIGSTOP, so that the tracing options are set before it
  // runs a lookup.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) return -1;
  ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
  long counted = 0;
  int markers = 0;
  // Each round resumes the child up to its next system call entry or exit, or to a signal. Passing
  // null as the last argument means a signal that stopped it is not delivered.
  while (::ptrace(PTRACE_SYSCALL, child, nullptr, nullptr) == 0 && ::waitpid(child, &status, 0) == child &&
         !WIFEXITED(status) && !WIFSIGNALED(status)) {
    // PTRACE_O_TRACESYSGOOD sets bit 0x80 on system call stops, making them 5 + 128 = 133 and so
    // distinct from plain SIGTRAP stops.
    if (!WIFSTOPPED(status) || WSTOPSIG(status) != (SIGTRAP | 0x80)) continue;
    __ptrace_syscall_info info{};
    // A call stops the child on entry and again on exit; taking entries alone counts it once.
    if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY) {
      continue;
    }
    // The first marker starts the count and the second ends it, and neither is counted. A lookup
    // that called getppid itself would upset this.
    if (info.entry.nr == SYS_getppid) {
      ++markers;
    } else if (markers == 1) {
      ++counted;
    }
  }
  if (!WIFEXITED(status)) ::waitpid(child, &status, 0);
  // Both markers must have been seen, otherwise the child ended early and the count is incomplete.
  // 2500 calls counted over 1000 lookups give 2.50.
  return markers == 2 ? static_cast<double>(counted) / calls : -1;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& us = reporter.times;
  // A benchmark filter may leave some out. Checking count first avoids adding an empty entry
  // through the index operator and dividing by zero.
  if (us.count("SqliteIndexedSelect") != 0) {
    std::printf("microseconds per lookup in %d records: SQLite indexed SELECT %.2f", kRecords, us["SqliteIndexedSelect"]);
    for (const char* name : {"MasterLookupCall", "MasterFileSearch", "MasterFileOpenSearchClose"}) {
      if (us.count(name) != 0) std::printf(", %s %.2f (%.2f x)", name, us[name], us[name] / us["SqliteIndexedSelect"]);
    }
    std::printf(" (target: MasterLookupCall at most 1 x)\n");
  }

  Data& data = TheData();
  std::u16string record;
  char16_t buffer[2048];
  kiv::app::CKivMT master;
  master.SetFileName(kMasterPath);
  master.GetFiledDefine();
  std::size_t next = 0;
  // Runs only inside the children, each of which advances its own copy of next. The parent's stays
  // 0, so all three kinds look up the same keys: the first as warm-up, the following 1000 counted.
  const auto key = [&] { return data.keys[next++ % data.keys.size()]; };
  constexpr int kCalls = 1000;
  std::printf("system calls per lookup on an unchanged file: MasterLookupCall %.2f, MasterFileSearch %.2f, "
              "MasterFileOpenSearchClose %.2f (target: MasterLookupCall at most 3)\n",
              SystemCallsPerLookup([&] { LookupCall(data, key(), record); }, kCalls),
              SystemCallsPerLookup([&] { BareSearch(master, key(), record); }, kCalls),
              SystemCallsPerLookup([&] { OpenSearchClose(key(), buffer); }, kCalls));
  return 0;
}
