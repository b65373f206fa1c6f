// What the terminal's commands and the PC's transfers do to the PC's files: deletes with their
// options, moves, file information, receives over read-only files, update comparisons and
// appends from two sessions at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "../src/pc_files.h"
#include "../src/spool_files.h"
#include "kivzlynk/link_errors.h"
#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "session_fixture.h"

namespace kiv::zly {
namespace {

void MakeReadOnly(const char16_t* path) { ASSERT_TRUE(win::SetFileAttributes(path, win::FILE_ATTRIBUTE_READONLY)); }

struct DeleteCase {
  const char* name;
  std::uint8_t mode;  // bit 0 read-only override, bit 1 subdirectories
  const char* names;
  int code;
  std::vector<const char*> gone;
  std::vector<const char*> kept;
};

class TerminalDeletes : public LinkSession, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(TerminalDeletes, RemoveWhatTheirOptionsAllow) {
  const DeleteCase& c = GetParam();
  MakeFile("C/KIV/OUT/SUB/A.TXT", "a");
  MakeFile("C/KIV/OUT/SUB2/B.TXT", "b");
  MakeFile("C/KIV/OUT/SUB2/keep.dat", "k");
  MakeFile("C/KIV/OUT/ro.txt", "r");
  MakeFile("C/KIV/OUT/plain.txt", "p");
  MakeDir("C/KIV/OUT/EMPTY");
  MakeReadOnly(u"C:\\KIV\\OUT\\SUB\\A.TXT");
  MakeReadOnly(u"C:\\KIV\\OUT\\ro.txt");
  sim.PlanFrame(termpeer::DeleteRequest(c.mode, c.names));
  sim.PlanLast(termpeer::EndFrame(0, 0));
  EXPECT_EQ(RunSession(), c.code) << c.name;
  for (const char* p : c.gone) EXPECT_FALSE(std::filesystem::exists(root_ / p)) << c.name << " " << p;
  for (const char* p : c.kept) EXPECT_TRUE(std::filesystem::exists(root_ / p)) << c.name << " " << p;
}

INSTANTIATE_TEST_SUITE_P(
    Options, TerminalDeletes,
    ::testing::Values(
        // The pattern matches nothing in OUT, so it is applied in every folder below.
        DeleteCase{"RecursiveWithOverride", 3, "C:\\KIV\\OUT\\?.TXT", kEndIndicationFromHt,
                   {"C/KIV/OUT/SUB/A.TXT", "C/KIV/OUT/SUB", "C/KIV/OUT/SUB2/B.TXT"},
                   {"C/KIV/OUT/SUB2/keep.dat", "C/KIV/OUT/ro.txt"}},
        DeleteCase{"ReadOnlyWithOverride", 1, "C:\\KIV\\OUT\\ro.txt", kEndIndicationFromHt, {"C/KIV/OUT/ro.txt"}, {}},
        DeleteCase{"ReadOnlyPlain", 0, "C:\\KIV\\OUT\\ro.txt", kReadOnlyFileAccessError, {}, {"C/KIV/OUT/ro.txt"}},
        DeleteCase{"NamesWithoutAFolderAreSkipped", 0, "plain.txt::ro.txt", kEndIndicationFromHt, {},
                   {"C/KIV/OUT/plain.txt"}},
        DeleteCase{"PatternInAFolder", 0, "C:\\KIV\\OUT\\p*.txt::C:\\KIV\\OUT\\EMPTY", kEndIndicationFromHt,
                   {"C/KIV/OUT/plain.txt", "C/KIV/OUT/EMPTY"}, {"C/KIV/OUT/ro.txt"}},
        // A folder named outright that cannot go is an error, not a silent success.
        DeleteCase{"FullFolderWithoutSubdirectories", 0, "C:\\KIV\\OUT\\SUB2", kNotExecuteCommand, {},
                   {"C/KIV/OUT/SUB2/B.TXT"}},
        DeleteCase{"FullFolderWithSubdirectories", 2, "C:\\KIV\\OUT\\SUB2", kEndIndicationFromHt,
                   {"C/KIV/OUT/SUB2"}, {"C/KIV/OUT/ro.txt"}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

struct MoveCase {
  const char* name;
  const char* to;
  int code;
  const char* arrived;  // host path below the root, or none
};

class TerminalMoves : public LinkSession, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(TerminalMoves, RenameWithinOneDriveAndNeverLoseATarget) {
  const MoveCase& c = GetParam();
  MakeFile("C/KIV/A/x.txt", "new");
  MakeFile("C/KIV/B/old.txt", "old");
  MakeFile("C/KIV/B/ro.txt", "ro");
  MakeReadOnly(u"C:\\KIV\\B\\ro.txt");
  settings.terminalRoot = "C:\\";
  sim.PlanFrame(termpeer::MoveRequest("C:\\KIV\\A\\x.txt", c.to));
  sim.PlanLast(termpeer::EndFrame(0, 0));
  EXPECT_EQ(RunSession(), c.code) << c.name;
  if (c.arrived != nullptr) {
    EXPECT_EQ(Content(c.arrived), "new") << c.name;
    EXPECT_FALSE(std::filesystem::exists(root_ / "C/KIV/A/x.txt")) << c.name;
  } else {
    EXPECT_EQ(Content("C/KIV/A/x.txt"), "new") << c.name;
    EXPECT_EQ(Content("C/KIV/B/ro.txt"), "ro") << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TerminalMoves,
    ::testing::Values(MoveCase{"NewNameKeepsItsCase", "C:\\KIV\\C\\Renamed.Txt", kEndIndicationFromHt, "C/KIV/C/Renamed.Txt"},
                      MoveCase{"ReplacesAnOldTarget", "C:\\KIV\\B\\old.txt", kEndIndicationFromHt, "C/KIV/B/old.txt"},
                      MoveCase{"ReadOnlyTarget", "C:\\KIV\\B\\ro.txt", kReadOnlyFileAccessError, nullptr},
                      MoveCase{"OtherDrive", "D:\\x.txt", kNotSameDisk, nullptr},
                      MoveCase{"SameNameInOtherCase", "c:\\kiv\\a\\X.TXT", kEndIndicationFromHt, nullptr}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST_F(LinkSession, FileInformationListsEveryEntryThenAnEmptyName) {
  MakeFile("C/KIV/DATA/b.txt", "bb");
  MakeFile("C/KIV/DATA/a.txt", "a");
  MakeDir("C/KIV/DATA/sub");
  sim.PlanFrame(termpeer::InfoRequest(false, "C:\\KIV\\DATA\\*.*"));
  for (int i = 0; i < 5; ++i) sim.PlanFrame(termpeer::InfoRequest(true, ""));
  sim.PlanLast(termpeer::EndFrame(0, 0));
  EXPECT_EQ(RunSession(), kEndIndicationFromHt);
  std::vector<std::string> names;
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint8_t> attributes;
  for (const auto& reply : sim.planReplies) {
    const auto head = termpeer::ReadFileHead(reply);
    ASSERT_TRUE(head);
    names.push_back(head->name);
    sizes.push_back(head->size);
    attributes.push_back(head->attributes);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"C:\\KIV\\DATA\\.", "C:\\KIV\\DATA\\..", "C:\\KIV\\DATA\\a.txt",
                                             "C:\\KIV\\DATA\\b.txt", "C:\\KIV\\DATA\\sub", ""}));
  EXPECT_EQ(sizes[2], 1u);
  EXPECT_EQ(sizes[3], 2u);
  EXPECT_EQ(attributes[4] & 0x10, 0x10);
}

TEST_F(LinkSession, AReceiveOverAReadOnlyFileNeedsTheOverwriteOption) {
  for (const bool overwrite : {false, true}) {
    MakeFile("C/KIV/IN/r.txt", "old");
    MakeReadOnly(u"C:\\KIV\\IN\\r.txt");
    sim = termpeer::TerminalSimulator();
    sim.files.Put("\\Flash\\r.txt", Bytes("from the terminal"));
    sim.files.Find("\\Flash\\r.txt")->attributes = 0x01;
    port.command.Store(overwrite ? "/1/RO \\Flash\\r.txt C:\\KIV\\IN" : "/1/R \\Flash\\r.txt C:\\KIV\\IN");
    port.cmdRunWaitTout = 1;
    sim.PlanLast(termpeer::Idle());
    EXPECT_EQ(RunSession(), overwrite ? kCommandTimeoutError : kReadOnlyFileAccessError);
    EXPECT_EQ(Content("C/KIV/IN/r.txt"), overwrite ? "from the terminal" : "old");
    // The file ends with the terminal's attributes: read-only.
    EXPECT_NE(win::GetFileAttributes(u"C:\\KIV\\IN\\r.txt") & win::FILE_ATTRIBUTE_READONLY, 0u);
    win::SetFileAttributes(u"C:\\KIV\\IN\\r.txt", win::FILE_ATTRIBUTE_NORMAL);
  }
}

termpeer::Date ShiftYear(const FileHeader& stamp, int years) {
  return {DateDay(stamp.date), DateMonth(stamp.date), DateYear(stamp.date) + years};
}
termpeer::Clock TimeOf(const FileHeader& stamp) {
  return {stamp.time[kTimeHour], stamp.time[kTimeMinute], stamp.time[kTimeSecond]};
}

TEST_F(LinkSession, AnUpdateSendMovesOnlyNewerAndNewFiles) {
  for (const char* name : {"new.txt", "same.txt", "older.txt", "newer.txt"}) MakeFile(std::string("C/KIV/u/") + name, name);
  const FileHeader stamp = pc::GetFileStamp("C:\\KIV\\u\\same.txt");
  sim.files.Put("\\Flash\\u\\same.txt", Bytes("same.txt"), ShiftYear(stamp, 0), TimeOf(stamp));
  sim.files.Put("\\Flash\\u\\older.txt", Bytes("terminal"), ShiftYear(stamp, 1), TimeOf(stamp));
  sim.files.Put("\\Flash\\u\\newer.txt", Bytes("terminal"), ShiftYear(stamp, -1), TimeOf(stamp));
  port.command.Store("/1/SU C:\\KIV\\u\\*.txt \\Flash\\u");
  port.cmdRunWaitTout = 1;
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunSession(), kCommandTimeoutError);
  std::optional<termpeer::Announce> announce;
  for (const auto& f : sim.received) {
    if (f.cmd == 'S' && f.sub == 't') announce = termpeer::ReadAnnounce(f);
  }
  ASSERT_TRUE(announce);
  EXPECT_EQ(announce->files, 2);
  EXPECT_EQ(announce->total, 7u + 9u);
  EXPECT_EQ(Text(sim.files.Find("\\Flash\\u\\new.txt")->content), "new.txt");
  EXPECT_EQ(Text(sim.files.Find("\\Flash\\u\\newer.txt")->content), "newer.txt");
  EXPECT_EQ(Text(sim.files.Find("\\Flash\\u\\older.txt")->content), "terminal");
}

TEST_F(LinkSession, AnUpdateReceiveAsksForNewerAndMissingFiles) {
  MakeFile("C/KIV/r/t2.dat", "pc");
  MakeFile("C/KIV/r/t3.dat", "pc");
  const FileHeader stamp = pc::GetFileStamp("C:\\KIV\\r\\t2.dat");
  sim.files.Put("\\Flash\\r\\t1.dat", Bytes("t1"));
  sim.files.Put("\\Flash\\r\\t2.dat", Bytes("t2"), ShiftYear(stamp, 1), TimeOf(stamp));
  sim.files.Put("\\Flash\\r\\t3.dat", Bytes("t3"), ShiftYear(stamp, -1), TimeOf(stamp));
  port.command.Store("/1/RU \\Flash\\r\\*.dat C:\\KIV\\r");
  port.cmdRunWaitTout = 1;
  sim.PlanLast(termpeer::Idle());
  EXPECT_EQ(RunSession(), kCommandTimeoutError);
  EXPECT_EQ(Content("C/KIV/r/t1.dat"), "t1");
  EXPECT_EQ(Content("C/KIV/r/t2.dat"), "t2");
  EXPECT_EQ(Content("C/KIV/r/t3.dat"), "pc");
}

TEST_F(LinkSession, AppendsFromTwoSessionsLandOneAfterTheOther) {
  MakeFile("C/KIV/A.TXT", "start");
  const std::string first(100000, '1'), second(100000, '2');
  termpeer::TerminalSimulator other;
  sim.PlanAppend({"C:\\KIV\\A.TXT", Bytes(first), {1, 1, 2024}, {}, 0});
  sim.PlanLast(termpeer::EndFrame(0, 0));
  other.PlanAppend({"C:\\KIV\\A.TXT", Bytes(second), {1, 1, 2024}, {}, 0});
  other.PlanLast(termpeer::EndFrame(0, 0));
  PortState otherPort{2};
  otherPort.connected = true;
  int otherResult = -1;
  std::atomic<bool> otherDone{false};
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  StreamTransport transport{UniqueFd(fds[0])};
  Session session(settings, otherPort);
  termpeer::TerminalLink link(other, UniqueFd(fds[1]));
  std::thread thread([&, reservation = kiv::clock::Participant::Reserve()]() mutable {
    kiv::clock::Participant participant(std::move(reservation));
    otherResult = session.Run(transport);
    transport.Close();
    otherDone = true;
  });
  EXPECT_EQ(RunSession(), kEndIndicationFromHt);
  while (!otherDone.load()) win::Sleep(1);
  thread.join();
  link.Join();
  EXPECT_EQ(otherResult, kEndIndicationFromHt);
  const std::string content = Content("C/KIV/A.TXT");
  EXPECT_TRUE(content == "start" + first + second || content == "start" + second + first);
}

}  // namespace
}  // namespace kiv::zly

namespace kiv::zly {
namespace {

TEST(SpoolName, IsTheTemporaryNameOfTheLinkPrefix) {
  for (const char16_t* name : {u"zly1.tmp", u"zlyC6A1.tmp", u"ZLYffff.TMP"}) EXPECT_TRUE(pc::IsSpoolName(name));
  for (const char16_t* name : {u"zly.tmp", u"zly12345.tmp", u"zlyG1.tmp", u"azly1.tmp", u"zly1.tmp.txt", u"kiv1.tmp"})
    EXPECT_FALSE(pc::IsSpoolName(name));
}

// What a killed program left in the folders the terminal writes to goes; nothing else does.
TEST_F(LinkSession, TheSweepTakesSpoolsOfTheFoldersOnly) {
  MakeFile("C/KIV/IN/zly1A2.tmp", "left");
  MakeFile("C/KIV/IN/sub/ZLYFFFF.TMP", "left");
  MakeFile("C/KIV/IN/zlyx.tmp", "user");
  MakeFile("C/KIV/IN/held/zly7.tmp", "open");
  MakeFile("C/KIV/VUVUDUZ/zly3.tmp", "kept out");
  MakeFile("C/OUT/zly4.tmp", "outside");
  std::filesystem::create_directory_symlink(root_ / "C/OUT", root_ / "C/KIV/IN/link");
  // A transfer of another program still writes its spool.
  const win::HANDLE held = win::CreateFile(u"C:\\KIV\\IN\\held\\zly7.tmp", win::GENERIC_READ | win::GENERIC_WRITE, 0,
                                           nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
  ASSERT_NE(held, win::INVALID_HANDLE_VALUE);
  pc::SweepSpools("C:\\KIV\\IN ; C:\\KIV", "C:\\KIV\\VUVUDUZ");
  win::CloseHandle(held);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/KIV/IN/zly1A2.tmp"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/KIV/IN/sub/ZLYFFFF.TMP"));
  EXPECT_EQ(Content("C/KIV/IN/zlyx.tmp"), "user");
  EXPECT_EQ(Content("C/KIV/IN/held/zly7.tmp"), "open");
  EXPECT_EQ(Content("C/KIV/VUVUDUZ/zly3.tmp"), "kept out");
  EXPECT_EQ(Content("C/OUT/zly4.tmp"), "outside");
}

}  // namespace
}  // namespace kiv::zly
