// A writer process appending records is killed at random moments until 1,000 appends have been
// reported written; the file it leaves must hold only whole records once the store appends to it
// again, and every record reported written must be there. A record of one line and a record of
// several pages (whose write a kill can cut short), and the zero-filled tail a power cut leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <ostream>
#include <set>
#include <string_view>
#include <string>

#include "kivapp/kiv_htsql.h"
#include "platform/codepage/format.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "platform/text/utf16le.h"
#include "terminal_fixture.h"

extern char** environ;

namespace kiv::app {
namespace {

constexpr int kAppends = 1000;
constexpr int kWidePads = 14;
constexpr int kPadWidth = 259;

// A layout and what its blank fields after SEQ and TEXT look like in a record.
struct Layout {
  const char* table;
  std::u16string Rest() const {
    std::u16string rest;
    if (std::string_view(table) == "Wide")
      for (int i = 0; i < kWidePads; ++i) rest += u"\t" + std::u16string(kPadWidth, u' ');
    return rest + u"\r\n";
  }
  // The record the writer makes for number.
  std::u16string Record(int number) const {
    return kiv::text::Format(u"%06d\t%-20s", number, kiv::text::Format(u"entry number %d", number).c_str()) + Rest();
  }
  std::size_t Units() const { return Record(0).size(); }
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.table; }

std::u16string Definitions() {
  std::u16string wideFields = u"SEQ,TEXT", wideWidths = u"6,20";
  for (int i = 0; i < kWidePads; ++i) {
    wideFields += kiv::text::Format(u",PAD%d", i);
    wideWidths += kiv::text::Format(u",%d", kPadWidth);
  }
  return u"[Orders]\r\nFIELD=SEQ,TEXT\r\nFIELDLEN=6,20\r\nFIELDLENA=6,20\r\nTYPE=LINEAR\r\n\r\n[Wide]\r\nFIELD=" +
         wideFields + u"\r\nFIELDLEN=" + wideWidths + u"\r\nFIELDLENA=" + wideWidths + u"\r\nTYPE=LINEAR\r\n";
}

class RecordCrashTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    WriteUtf16("INI/_DBDef.ini", Definitions());
    MakeDir("device/KIV/HTOUT");
  }

  // Starts the writer at number first; after `reports` of its reports it is killed at once. The
  // numbers it reported written are added to written.
  void RunWriterUntilKilled(const char* table, int first, int reports, std::set<int>& written) {
    int out[2];
    ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    const std::string program = (kiv::process::ProgramFolder() / "kivapp_record_writer").string();
    const std::string root = root_.string();
    const std::string from = std::to_string(first);
    const std::string count = std::to_string(kAppends * 2);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(root.c_str()),
                    const_cast<char*>(from.c_str()), const_cast<char*>(count.c_str()), const_cast<char*>(table), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    int seen = 0;
    while (seen < reports) {
      pollfd readable{out[0], POLLIN, 0};
      if (::poll(&readable, 1, 20000) <= 0) break;
      char chunk[256];
      const ssize_t n = ::read(out[0], chunk, sizeof chunk);
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
      seen = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (char chunk[256]; ssize_t n = ::read(out[0], chunk, sizeof chunk);) {
      if (n <= 0) break;
      text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    // Only whole report lines count: the writer may die in the middle of one.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
      written.insert(kiv::text::ParseLong(kiv::text::Utf8ToUtf16(text.substr(start, end - start))));
    }
  }

  // The records of the file, each checked against what the writer makes; 999999 left out.
  std::set<int> StoredNumbers(const Layout& layout) {
    const std::string bytes = Content("device/KIV/HTOUT/orders.txt");
    EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
    const std::u16string text = kiv::utf16le::FromBytes(std::string_view(bytes).substr(2));
    const std::size_t units = layout.Units();
    EXPECT_EQ(text.size() % units, 0u) << "a record is not whole";
    std::set<int> stored;
    for (std::size_t at = 0; at + units <= text.size(); at += units) {
      const std::u16string record = text.substr(at, units);
      const int number = kiv::text::ParseLong(record.substr(0, 6));
      if (number == 999999) continue;
      EXPECT_EQ(record, layout.Record(number)) << "record at " << at;
      stored.insert(number);
    }
    return stored;
  }

  // Appends the record 999999 through a store of this process.
  void AppendLast(const Layout& layout) {
    CKivHTSQL store;
    ASSERT_EQ(store.Connect(u"\\KIV\\INI\\_DBDef.ini"), 0);
    const std::u16string table = kiv::text::Utf8ToUtf16(layout.table);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(store.Insert(table.c_str(), u"\\KIV\\HTOUT\\orders.txt", u"SEQ,TEXT", u"999999\tlast"), 0);
    ::testing::internal::GetCapturedStderr();
  }
};

class KilledWriters : public RecordCrashTest, public ::testing::WithParamInterface<Layout> {};

TEST_P(KilledWriters, LeaveOnlyWholeRecordsAndLoseNoneReported) {
  const Layout& layout = GetParam();
  std::mt19937 random(20240301);
  std::set<int> written;
  int next = 0;
  for (int runs = 0; static_cast<int>(written.size()) < kAppends; ++runs) {
    ASSERT_LT(runs, 5 * kAppends) << "the writer makes no progress";
    const int reports = std::min<int>(static_cast<int>(random() % 40), kAppends - static_cast<int>(written.size()));
    RunWriterUntilKilled(layout.table, next, reports, written);
    ASSERT_FALSE(HasFatalFailure());
    next = written.empty() ? next : *written.rbegin() + 1;
  }

  // The next append cuts whatever a kill left half-written.
  AppendLast(layout);
  const std::set<int> stored = StoredNumbers(layout);
  for (const int number : written) EXPECT_EQ(stored.count(number), 1u) << number;
}

INSTANTIATE_TEST_SUITE_P(Layouts, KilledWriters, ::testing::Values(Layout{"Orders"}, Layout{"Wide"}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.table); });

// What a power cut leaves: the file longer than what reached it, the rest zeros, behind whole
// records or inside one. The next append cuts it as a record left unfinished and goes on.
TEST_F(RecordCrashTest, AZeroFilledTailIsCutAndAppendsGoOn) {
  const Layout layout{"Wide"};
  const std::string mark = "\xFF\xFE";
  const std::string two = kiv::utf16le::ToBytes(layout.Record(1) + layout.Record(2));
  const std::string half = kiv::utf16le::ToBytes(layout.Record(3)).substr(0, 3000);
  struct Case {
    const char* name;
    std::string bytes;
    std::set<int> kept;
  };
  const Case cases[] = {
      {"a block of zeros behind whole records", mark + two + std::string(4096, '\0'), {1, 2}},
      {"zeros inside a record", mark + two + half + std::string(5000, '\0'), {1, 2}},
      {"zeros of an odd length", mark + two + std::string(4097, '\0'), {1, 2}},
      {"nothing but zeros behind the mark", mark + std::string(8192, '\0'), {}},
      {"nothing but zeros", std::string(8192, '\0'), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("HTOUT/orders.txt", c.bytes);
    AppendLast(layout);
    EXPECT_EQ(StoredNumbers(layout), c.kept);
    const std::string after = Content("device/KIV/HTOUT/orders.txt");
    EXPECT_TRUE(after.ends_with(kiv::utf16le::ToBytes(u"999999\tlast" + std::u16string(16, u' ') + layout.Rest())));
  }
}

}  // namespace
}  // namespace kiv::app
