// Appending records to a collected data file through the record store, as every committed entry
// does (each append synced before it is reported stored), beside the floor of the same bytes
// written with one write and one fdatasync per record to a file kept open. Rounds of the two
// alternate and their medians are compared; the same bytes without any sync are timed for
// information.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "kivapp/kiv_htsql.h"
#include "kivapp/terminal_folders.h"
#include "platform/codepage/format.h"
#include "platform/machine/machine.h"
#include "platform/text/utf16le.h"

namespace {

constexpr int kRounds = 7;
constexpr int kRecordsPerRound = 300;
constexpr const char16_t* kFile = u"\\KIV\\HTOUT\\001_002_Orders.txt";

// A terminal with the Orders layout of a typical application: code, name, quantity, time stamp.
struct Terminal {
  std::filesystem::path root;
  std::vector<std::u16string> values;  // one entry's values per record

  Terminal() {
    // Beside the build, not in a temporary folder that may live in memory: the syncs must reach
    // a disk to be measured.
    std::string pattern = (std::filesystem::current_path() / "kiv-appendbench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::ofstream(root / "machine.ini") << "[machine]\nkind=terminal\n";
    for (const char* folder : {"BIN", "INI", "HTOUT"}) std::filesystem::create_directories(root / "device/KIV" / folder);
    kiv::machine::Use(root);
    kiv::app::SetProgramFolder(u"\\KIV\\BIN");
    std::ofstream(root / "device/KIV/INI/_DBDef.ini", std::ios::binary)
        << "\xFF\xFE"
        << kiv::utf16le::ToBytes(u"[Orders]\r\nFIELD=CODE,NAME,QTY,STAMP\r\nFIELDLEN=13,20,5,19\r\n"
                                 u"FIELDLENA=13,20,5,19\r\nTYPE=LINEAR\r\n");
    for (int i = 0; i < kRecordsPerRound; ++i) {
      values.push_back(kiv::text::Format(u"%013d\tItem %d\t%d\t20240301_100509_%03d", i, i, i % 1000, i % 1000));
    }
  }
  ~Terminal() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  std::filesystem::path HostFile() const { return root / "device/KIV/HTOUT/001_002_Orders.txt"; }
};

// Microseconds per record of one round.
double TimePerRecord(const std::function<bool()>& round) {
  const auto start = std::chrono::steady_clock::now();
  if (!round()) {
    std::fprintf(stderr, "a round failed\n");
    std::exit(1);
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kRecordsPerRound;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool StoreRound(Terminal& terminal) {
  std::filesystem::remove(terminal.HostFile());
  kiv::app::CKivHTSQL store;
  store.Connect(u"\\KIV\\INI\\_DBDef.ini");
  for (const std::u16string& values : terminal.values)
    if (store.Insert(u"Orders", kFile, u"CODE,NAME,QTY,STAMP", values.c_str()) != 0) return false;
  return true;
}

// The same records, composed beforehand, one write each (and a sync when asked) to a file kept open.
bool FloorRound(Terminal& terminal, const std::vector<std::string>& records, bool sync) {
  std::filesystem::remove(terminal.HostFile());
  const int fd = ::open(terminal.HostFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (const std::string& bytes : records) {
    ok = ok && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (sync) ok = ok && ::fdatasync(fd) == 0;
  }
  ::close(fd);
  return ok;
}

std::vector<std::string> ComposedRecords(Terminal& terminal) {
  kiv::app::CKivHTSQL store;
  store.Connect(u"\\KIV\\INI\\_DBDef.ini");
  std::filesystem::remove(terminal.HostFile());
  store.Insert(u"Orders", kFile, u"CODE,NAME,QTY,STAMP", terminal.values[0].c_str());
  std::u16string record;
  store.GetRecordData(u"Orders", kFile, 0, record);
  return std::vector<std::string>(kRecordsPerRound, kiv::utf16le::ToBytes(record));
}

}  // namespace

int main() {
  Terminal terminal;
  const std::vector<std::string> records = ComposedRecords(terminal);
  std::vector<double> store, synced, unsynced;
  for (int round = 0; round < kRounds; ++round) {
    store.push_back(TimePerRecord([&] { return StoreRound(terminal); }));
    synced.push_back(TimePerRecord([&] { return FloorRound(terminal, records, true); }));
    unsynced.push_back(TimePerRecord([&] { return FloorRound(terminal, records, false); }));
  }
  const double storeRate = 1e6 / Median(store);
  const double floorRate = 1e6 / Median(synced);
  std::printf("records/s appending %d records a round, median of %d rounds: record store (synced) %.0f, one write "
              "and fdatasync per record %.0f (%.2f x; target: at least 0.8 x)\n",
              kRecordsPerRound, kRounds, storeRate, floorRate, storeRate / floorRate);
  std::printf("for information, one write per record without a sync: %.0f records/s\n", 1e6 / Median(unsynced));
  return 0;
}
