#include "platform/machine/machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/codepage/codepage.h"
#include "temp_machine.h"

namespace {

using kiv::machine::Kind;
using MachineSettings = kiv::testing::TempMachine;

TEST_F(MachineSettings, DefaultsWithoutIni) {
  std::filesystem::remove(root_ / "machine.ini");
  kiv::machine::Use(root_);
  const auto& s = kiv::machine::Current();
  EXPECT_EQ(s.root, root_);
  EXPECT_EQ(s.kind, Kind::PC);
  EXPECT_EQ(s.codePage, 932u);
  EXPECT_EQ(s.langId, 0x0411);
  EXPECT_TRUE(s.drives.empty());
  EXPECT_EQ(kiv::machine::DriveRoot(u'c'), root_ / "C");
  EXPECT_EQ(kiv::machine::DeviceRoot(), root_ / "device");
}

TEST_F(MachineSettings, ReadsKindCodePageLanguageAndDrives) {
  UseWithIni(
      "\xEF\xBB\xBF; a comment\r\n"
      "[Machine]\r\n"
      " Kind = Terminal \r\n"
      "codepage=1252\r\n"
      "LANGID=0x0409\r\n"
      "[drives]\n"
      "d=data/d\n"
      "E=/srv/e/\n"
      "CC=ignored\n");
  const auto& s = kiv::machine::Current();
  EXPECT_EQ(s.kind, Kind::Terminal);
  EXPECT_EQ(s.codePage, 1252u);
  EXPECT_EQ(s.langId, 0x0409);
  ASSERT_EQ(s.drives.size(), 2u);
  EXPECT_EQ(kiv::machine::DriveRoot(u'D'), root_ / "data/d");
  EXPECT_EQ(kiv::machine::DriveRoot(u'e'), std::filesystem::path("/srv/e/"));
}

TEST_F(MachineSettings, UnreadableValuesKeepDefaults) {
  UseWithIni("[machine]\nkind=mainframe\ncodepage=abc\nlangid=0x10000\n");
  const auto& s = kiv::machine::Current();
  EXPECT_EQ(s.kind, Kind::PC);
  EXPECT_EQ(s.codePage, 932u);
  EXPECT_EQ(s.langId, 0x0411);
}

TEST_F(MachineSettings, ItsCodePageIsTheAnsiCodePage) {
  UseWithIni("[machine]\ncodepage=1252\n");
  EXPECT_EQ(kiv::codepage::Ansi(), 1252u);
  EXPECT_EQ(kiv::codepage::AnsiToUtf16("\xE9"), u"\u00E9");
  UseWithIni("");
  EXPECT_EQ(kiv::codepage::Ansi(), 932u);
}

TEST_F(MachineSettings, RunDirIsPrivate) {
  ASSERT_EQ(::mkdir((root_ / "run").c_str(), 0777), 0);
  ::chmod((root_ / "run").c_str(), 0777);  // umask may have narrowed it
  const auto run = kiv::machine::RunDir();
  EXPECT_EQ(run, root_ / "run");
  struct stat st {};
  ASSERT_EQ(::stat(run.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(MachineSettings, RunDirRefusesASymlink) {
  MakeDir("elsewhere");
  std::filesystem::create_directory_symlink(root_ / "elsewhere", root_ / "run");
  EXPECT_TRUE(kiv::machine::RunDir().empty());
}

}  // namespace
