// A writer process appending records is killed at random moments until 1,000 appends have been
// reported written; the file it leaves must hold only whole records once the store appends to it
// again, and every record reported written must be there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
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
constexpr std::size_t kRecordUnits = 6 + 1 + 20 + 2;

class RecordCrashTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    WriteUtf16("INI/_DBDef.ini", u"[Orders]\r\nFIELD=SEQ,TEXT\r\nFIELDLEN=6,20\r\nFIELDLENA=6,20\r\nTYPE=LINEAR\r\n");
    MakeDir("device/KIV/HTOUT");
  }

  // Starts the writer at number first; after `reports` of its reports it is killed at once. The
  // numbers it reported written are added to written.
  void RunWriterUntilKilled(int first, int reports, std::set<int>& written) {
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
                    const_cast<char*>(from.c_str()), const_cast<char*>(count.c_str()), nullptr};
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
};

TEST_F(RecordCrashTest, KilledWritersLeaveOnlyWholeRecordsAndLoseNoneReported) {
  std::mt19937 random(20240301);
  std::set<int> written;
  int next = 0;
  for (int runs = 0; static_cast<int>(written.size()) < kAppends; ++runs) {
    ASSERT_LT(runs, 5 * kAppends) << "the writer makes no progress";
    const int reports = std::min<int>(static_cast<int>(random() % 40), kAppends - static_cast<int>(written.size()));
    RunWriterUntilKilled(next, reports, written);
    ASSERT_FALSE(HasFatalFailure());
    next = written.empty() ? next : *written.rbegin() + 1;
  }

  // The next append cuts whatever a kill left half-written.
  CKivHTSQL store;
  ASSERT_EQ(store.Connect(u"\\KIV\\INI\\_DBDef.ini"), 0);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(store.Insert(u"Orders", u"\\KIV\\HTOUT\\orders.txt", u"SEQ,TEXT", u"999999\tlast"), 0);
  ::testing::internal::GetCapturedStderr();

  const std::string bytes = Content("device/KIV/HTOUT/orders.txt");
  ASSERT_TRUE(bytes.starts_with("\xFF\xFE"));
  const std::u16string text = kiv::utf16le::FromBytes(std::string_view(bytes).substr(2));
  ASSERT_EQ(text.size() % kRecordUnits, 0u);
  std::set<int> stored;
  for (std::size_t at = 0; at < text.size(); at += kRecordUnits) {
    const std::u16string record = text.substr(at, kRecordUnits);
    ASSERT_EQ(record.substr(6, 1), u"\t");
    ASSERT_EQ(record.substr(kRecordUnits - 2), u"\r\n");
    const int number = kiv::text::ParseLong(record.substr(0, 6));
    if (number == 999999) continue;
    ASSERT_EQ(record, kiv::text::Format(u"%06d\t%-20s\r\n", number, kiv::text::Format(u"entry number %d", number).c_str()));
    stored.insert(number);
  }
  for (const int number : written) EXPECT_EQ(stored.count(number), 1u) << number;
}

}  // namespace
}  // namespace kiv::app
