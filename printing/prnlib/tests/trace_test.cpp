// The trace ring with the log enabled. Once enabled the ring stays for the process, so these
// tests have a binary of their own; the other prnlib tests run with the log off.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "prnlib_fixture.h"

namespace {

struct Record {
  std::uint32_t word[8];
  std::uint32_t operation() const { return word[0]; }
  std::uint32_t step() const { return word[1]; }
};

class PrnlibTraceTest : public PrnlibTest {
 protected:
  void SetUp() override {
    PrnlibTest::SetUp();
    SetTuning(u"dwSaveLog", 1);
  }

  // The saved log: record 0 first, words little-endian.
  std::vector<Record> Saved() {
    EXPECT_EQ(PRNSaveLogData(u"\\Temp\\trace.bin"), 0);
    bytes_ = Content("device/Temp/trace.bin");
    EXPECT_EQ(bytes_.size(), 4096u * 32u);
    std::vector<Record> records(bytes_.size() / 32);
    for (std::size_t i = 0; i < records.size(); ++i)
      for (int w = 0; w < 8; ++w) {
        std::uint32_t v = 0;
        for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(bytes_[i * 32 + w * 4 + b]);
        records[i].word[w] = v;
      }
    return records;
  }

  // The records written after the one at index `from`, in the order of writing.
  static std::vector<Record> Since(const std::vector<Record>& r, std::uint32_t from) {
    std::vector<Record> written;
    for (std::uint32_t i = from; i != r[0].word[0];) {
      i = i + 1 >= 4096 ? 1 : i + 1;
      written.push_back(r[i]);
    }
    return written;
  }

  std::string bytes_;
};

TEST_F(PrnlibTraceTest, RecordsOperationsInOrderWithTuningAndNoPassKey) {
  MakeDir("device/Temp");
  SetTuning(u"dwRetryWLAN", 7);
  SetTuning(u"dwPackSizeBT", 512);
  PrnBluetoothSettings bt{10, 10, u"00:80:C8:12:34:56", 1, u"Pass-Key-1234567", 1, 1};
  ASSERT_EQ(PRNSetBluetooth(&bt), 0);
  // A first init sets the ring up; what it holds from earlier tests does not matter.
  ASSERT_EQ(PRNInit(1, 2), 0);
  ASSERT_EQ(PRNDeinit(0), 0);
  const std::uint32_t before = Saved()[0].word[0];

  ASSERT_EQ(PRNInit(3, 2), 0);
  EXPECT_EQ(PRNInit(3, 2), -1);
  int sent = 0;
  EXPECT_EQ(PRNSend(nullptr, 1, &sent), -1);
  EXPECT_EQ(PRNDeinit(0), 0);

  const std::vector<Record> r = Since(Saved(), before);
  using Step = std::pair<std::uint32_t, std::uint32_t>;
  std::vector<Step> steps;
  for (const Record& record : r) steps.emplace_back(record.operation(), record.step());
  const std::vector<Step> expected{{16, 1}, {16, 9}, {16, 10}, {16, 11}, {16, 12},  // init and its tuning
                                   {16, 1},                                       // init again: refused
                                   {20, 1},                                       // send without bytes
                                   {17, 1}, {19, 1}, {17, 2}};                    // deinit, its close
  ASSERT_EQ(steps, expected);
  EXPECT_EQ(r[1].word[6], 7u) << "step 9 carries dwRetryWLAN";
  EXPECT_EQ(r[2].word[5], 512u) << "step 10 carries dwPackSizeBT";
  for (std::size_t i = 1; i < r.size(); ++i)
    EXPECT_LE(r[i - 1].word[2], r[i].word[2]) << "tick counts in the order of writing";

  const std::u16string key = u"Pass-Key-1234567";
  EXPECT_EQ(bytes_.find("Pass-Key"), std::string::npos);
  EXPECT_EQ(bytes_.find(std::string(reinterpret_cast<const char*>(key.data()), key.size() * 2)), std::string::npos);
}

TEST_F(PrnlibTraceTest, TheIndexWrapsFromTheLastRecordToTheFirst) {
  MakeDir("device/Temp");
  ASSERT_EQ(PRNInit(1, 2), 0);
  ASSERT_EQ(PRNDeinit(0), 0);
  const std::uint32_t before = Saved()[0].word[0];
  // Each open while not initialised writes one record: a whole turn of the ring.
  for (int i = 0; i < 4095; ++i) EXPECT_EQ(PRNOpen(), -3);
  const std::vector<Record> r = Saved();
  EXPECT_EQ(r[0].word[0], before);
  for (std::uint32_t i = 1; i < 4096; ++i) {
    ASSERT_EQ(r[i].operation(), 18u) << i;
    ASSERT_EQ(r[i].step(), 1u) << i;
  }
  EXPECT_EQ(PRNSaveLogData(u"\\NoSuchFolder\\trace.bin"), -1) << "the file cannot be created";
}

}  // namespace
