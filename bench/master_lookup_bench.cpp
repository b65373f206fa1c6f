// Looking a key up in a master file of a million records, as the terminal does for every
// lookup (header read, then binary search with the file opened for it), beside an indexed
// SQLite SELECT of the same records in the same run.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench_times.h"
#include "kivapp/kiv_mt.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/utf16le.h"

namespace {

constexpr int kRecords = 1'000'000;
constexpr const char16_t* kMasterPath = u"\\KIV\\MT\\ITEMS.txt";

std::u16string KeyOf(int i) { return kiv::text::Format(u"%08d", i * 2); }  // odd numbers are absent

struct Data {
  std::filesystem::path root;
  sqlite3* db = nullptr;
  std::vector<std::u16string> keys;  // present keys in random order

  Data() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-mtbench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\n";
    std::filesystem::create_directories(root / "device" / "KIV" / "MT");
    kiv::machine::Use(root);

    std::u16string text = u"CODE    \tNAME        \tPRICE \r\n";
    for (int i = 0; i < kRecords; ++i) {
      text += KeyOf(i) + kiv::text::Format(u"\tItem %07d\t%6d\r\n", i, i % 100000);
    }
    std::ofstream(root / "device" / "KIV" / "MT" / "ITEMS.txt", std::ios::binary)
        << "\xFF\xFE" << kiv::utf16le::ToBytes(text);

    sqlite3_open((root / "items.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                     "CREATE TABLE items(code TEXT, name TEXT, price TEXT); BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < kRecords; ++i) {
      const std::u16string key = KeyOf(i);
      const std::u16string name = kiv::text::Format(u"Item %07d", i);
      const std::u16string price = kiv::text::Format(u"%6d", i % 100000);
      sqlite3_bind_text16(insert, 1, key.data(), static_cast<int>(key.size() * 2), SQLITE_TRANSIENT);
      sqlite3_bind_text16(insert, 2, name.data(), static_cast<int>(name.size() * 2), SQLITE_TRANSIENT);
      sqlite3_bind_text16(insert, 3, price.data(), static_cast<int>(price.size() * 2), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT; CREATE INDEX items_code ON items(code);", nullptr, nullptr, nullptr);

    std::mt19937 random(1);
    for (int i = 0; i < 4096; ++i) keys.push_back(KeyOf(static_cast<int>(random() % kRecords)));
  }

  ~Data() {
    sqlite3_close(db);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

Data& TheData() {
  static Data data;
  return data;
}

// What a lookup field costs: open (header), search, close.
void MasterFileLookup(benchmark::State& state) {
  Data& data = TheData();
  std::size_t next = 0;
  char16_t record[2048];
  for (auto _ : state) {
    const std::u16string& key = data.keys[next++ % data.keys.size()];
    kiv::app::KIVMT_HANDLE master = kiv::app::KivMT_Open(kMasterPath);
    if (kiv::app::KivMT_Lookup(master, key.c_str(), record, 2048) != 1) state.SkipWithError("key not found");
    kiv::app::KivMT_Close(master);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(MasterFileLookup)->Unit(benchmark::kMicrosecond);

// The search alone, the header read once.
void MasterFileSearch(benchmark::State& state) {
  Data& data = TheData();
  kiv::app::CKivMT master;
  master.SetFileName(kMasterPath);
  master.GetFiledDefine();
  std::size_t next = 0;
  std::u16string record;
  for (auto _ : state) {
    if (master.Lookup(data.keys[next++ % data.keys.size()], record) != 1) state.SkipWithError("key not found");
    benchmark::DoNotOptimize(record);
  }
  state.counters["lines read"] = benchmark::Counter(static_cast<double>(master.LinesRead()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(MasterFileSearch)->Unit(benchmark::kMicrosecond);

// The peer: a prepared SELECT through the index on the same records.
void SqliteIndexedSelect(benchmark::State& state) {
  Data& data = TheData();
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(data.db, "SELECT code, name, price FROM items WHERE code = ?", -1, &select, nullptr);
  std::size_t next = 0;
  std::u16string record;
  for (auto _ : state) {
    const std::u16string& key = data.keys[next++ % data.keys.size()];
    sqlite3_bind_text16(select, 1, key.data(), static_cast<int>(key.size() * 2), SQLITE_STATIC);
    if (sqlite3_step(select) != SQLITE_ROW) state.SkipWithError("key not found");
    record.clear();
    for (int column = 0; column < 3; ++column) {
      record += static_cast<const char16_t*>(sqlite3_column_text16(select, column));
      record += u'\t';
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(record);
  }
  sqlite3_finalize(select);
}
BENCHMARK(SqliteIndexedSelect)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& us = reporter.times;
  if (us.count("SqliteIndexedSelect") != 0) {
    std::printf("microseconds per lookup in %d records: SQLite indexed SELECT %.2f", kRecords, us["SqliteIndexedSelect"]);
    for (const char* name : {"MasterFileLookup", "MasterFileSearch"}) {
      if (us.count(name) != 0) std::printf(", %s %.2f (%.1f x)", name, us[name], us[name] / us["SqliteIndexedSelect"]);
    }
    std::printf("\n");
  }
  return 0;
}
