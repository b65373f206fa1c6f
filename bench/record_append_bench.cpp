// Appending 100,000 records to a collected data file through the record store, as every
// committed entry does, beside writing the same bytes with one write per record to a file kept
// open (the floor) in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_times.h"
#include "kivapp/kiv_htsql.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/utf16le.h"

namespace {

constexpr int kRecords = 100'000;
constexpr const char16_t* kFile = u"\\KIV\\HTOUT\\001_002_Orders.txt";

// A terminal with the Orders layout of a typical application: code, name, quantity, time stamp.
struct Terminal {
  std::filesystem::path root;
  std::vector<std::u16string> values;  // one entry's values per record

  Terminal() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kiv-appendbench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\n";
    for (const char* folder : {"BIN", "INI", "HTOUT"}) std::filesystem::create_directories(root / "device/KIV" / folder);
    kiv::machine::Use(root);
    kiv::app::SetProgramFolder(u"\\KIV\\BIN");
    std::ofstream(root / "device/KIV/INI/_DBDef.ini", std::ios::binary)
        << "\xFF\xFE"
        << kiv::utf16le::ToBytes(u"[Orders]\r\nFIELD=CODE,NAME,QTY,STAMP\r\nFIELDLEN=13,20,5,19\r\n"
                                 u"FIELDLENA=13,20,5,19\r\nTYPE=LINEAR\r\n");
    for (int i = 0; i < kRecords; ++i) {
      values.push_back(kiv::text::Format(u"%013d\tItem %d\t%d\t20240301_100509_%03d", i, i, i % 1000, i % 1000));
    }
  }
  ~Terminal() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path HostFile() const { return root / "device/KIV/HTOUT/001_002_Orders.txt"; }
};

Terminal& TheTerminal() {
  static Terminal terminal;
  return terminal;
}

void StoreInsert(benchmark::State& state) {
  Terminal& terminal = TheTerminal();
  std::filesystem::remove(terminal.HostFile());
  kiv::app::CKivHTSQL store;
  store.Connect(u"\\KIV\\INI\\_DBDef.ini");
  std::size_t next = 0;
  for (auto _ : state) {
    if (store.Insert(u"Orders", kFile, u"CODE,NAME,QTY,STAMP", terminal.values[next++ % kRecords].c_str()) != 0) {
      state.SkipWithError("insert failed");
    }
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(StoreInsert)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);

// The floor: the same records, composed beforehand, one write each to a file kept open.
void OneWritePerRecord(benchmark::State& state) {
  Terminal& terminal = TheTerminal();
  std::vector<std::string> records;
  {
    kiv::app::CKivHTSQL store;
    store.Connect(u"\\KIV\\INI\\_DBDef.ini");
    std::filesystem::remove(terminal.HostFile());
    for (int i = 0; i < 2; ++i) store.Insert(u"Orders", kFile, u"CODE,NAME,QTY,STAMP", terminal.values[i].c_str());
    std::u16string record;
    store.GetRecordData(u"Orders", kFile, 1, record);
    for (int i = 0; i < kRecords; ++i) records.push_back(kiv::utf16le::ToBytes(record));
  }
  std::filesystem::remove(terminal.HostFile());
  const int fd = ::open(terminal.HostFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& bytes = records[next++ % kRecords];
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write failed");
  }
  ::close(fd);
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(OneWritePerRecord)->Iterations(kRecords)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  kiv::bench::TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& us = reporter.times;
  if (us.count("StoreInsert/iterations:100000") != 0 && us.count("OneWritePerRecord/iterations:100000") != 0) {
    const double store = 1e6 / us["StoreInsert/iterations:100000"];
    const double floor = 1e6 / us["OneWritePerRecord/iterations:100000"];
    std::printf("records/s appending %d records: record store %.0f, one write per record %.0f (%.2f x; target: at "
                "least 0.5 x)\n",
                kRecords, store, floor, store / floor);
  }
  return 0;
}
