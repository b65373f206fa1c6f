/*
 * Checks how the language folder is chosen from Kiv.ini, how numbered messages are read from the
 * files in that folder, and how folder trees are copied and deleted. Everything happens on a
 * temporary PC machine with the program folder C:\Prog. The message tests name the folder ja
 * outright, so they do not depend on the automatic choice. Some of them run a small child program
 * from C:\Prog, because it looks for messages beside its own executable.
 */
#include "common/lang.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/text/text.h"
#include "test_support.h"

namespace kiv::cmn {
namespace {

// A PC machine with the program folder C:\Prog (system language 0x0411).
class LanguageFolders : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    // The language id has the same form as the keys in the [LANGPATH] section, which the AUTO
    // cases look up.
    UseWithIni("[machine]\nkind=PC\nlangid=0x0411\n");
    MakeDir("C/Prog");
  }
  void WriteUtf16(const std::string& relative, std::u16string_view text) {
    MakeFile(relative, testing::Utf16LeBytes(text));
  }
};

struct LangPathCase {
  const char* name;
  const char16_t* kivIni;  // null: no Kiv.ini
  std::vector<std::string> entries;  // created below C:\Prog; a trailing '/' makes a folder
  std::u16string expected;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const LangPathCase& c, std::ostream* os) { *os << c.name; }

class LangPath : public LanguageFolders, public ::testing::WithParamInterface<LangPathCase> {};

TEST_P(LangPath, NamesTheLanguageFolder) {
  const LangPathCase& c = GetParam();
  if (c.kivIni != nullptr) WriteUtf16("C/Prog/Kiv.ini", c.kivIni);
  for (const std::string& entry : c.entries) {
    if (entry.ends_with('/')) {
      MakeDir("C/Prog/" + entry);
    } else {
      MakeFile("C/Prog/" + entry, "x");
    }
  }
  EXPECT_EQ(KivCmnPC_GetLangPath(u"C:\\Prog"), c.expected);
}

// The answer falls back to en whenever no usable name is found, even if no en folder exists. AUTO,
// in capitals, takes the name from the [LANGPATH] entry for the system language; anything else is
// the name itself. Either way the name must exist below the program folder, as a folder or a file,
// and must be a single plain name: ..\Prog and ja\sub are refused although both lead to existing
// folders.
INSTANTIATE_TEST_SUITE_P(
    Cases, LangPath,
    ::testing::Values(
        LangPathCase{"NoKivIni", nullptr, {"ja/"}, u"en"},
        LangPathCase{"AutoByTheSystemLanguage", u"[SYSTEM]\r\nLANGPATH=AUTO\r\n[LANGPATH]\r\n0x0411=ja\r\n0x0409=en\r\n",
                     {"ja/", "en/"}, u"ja"},
        LangPathCase{"AutoIsTheDefault", u"[LANGPATH]\r\n0x0411=ja\r\n", {"ja/"}, u"ja"},
        LangPathCase{"AutoFolderMissing", u"[SYSTEM]\r\nLANGPATH=AUTO\r\n[LANGPATH]\r\n0x0411=ja\r\n", {"en/"}, u"en"},
        LangPathCase{"AutoWithoutTheLanguagesKey", u"[SYSTEM]\r\nLANGPATH=AUTO\r\n[LANGPATH]\r\n0x0409=de\r\n",
                     {"de/"}, u"en"},
        LangPathCase{"NamedFolder", u"[SYSTEM]\r\nLANGPATH=fr\r\n", {"fr/"}, u"fr"},
        LangPathCase{"NamedFolderMissing", u"[SYSTEM]\r\nLANGPATH=fr\r\n", {"ja/"}, u"en"},
        LangPathCase{"NamedFileCounts", u"[SYSTEM]\r\nLANGPATH=fr\r\n", {"fr"}, u"fr"},
        LangPathCase{"LowerCaseAutoIsAName", u"[SYSTEM]\r\nLANGPATH=auto\r\n[LANGPATH]\r\n0x0411=ja\r\n",
                     {"auto/", "ja/"}, u"auto"},
        LangPathCase{"LowerCaseAutoMissing", u"[SYSTEM]\r\nLANGPATH=auto\r\n[LANGPATH]\r\n0x0411=ja\r\n", {"ja/"}, u"en"},
        LangPathCase{"ParentFolderIsNoName", u"[SYSTEM]\r\nLANGPATH=..\\Prog\r\n", {}, u"en"},
        LangPathCase{"SubFolderIsNoName", u"[SYSTEM]\r\nLANGPATH=ja\\sub\r\n", {"ja/sub/"}, u"en"},
        LangPathCase{"AbsolutePathIsNoName", u"[SYSTEM]\r\nLANGPATH=C:\\Prog\r\n", {}, u"en"},
        LangPathCase{"AutoValueIsCheckedToo", u"[LANGPATH]\r\n0x0411=..\r\n", {}, u"en"}),
    [](const ::testing::TestParamInfo<LangPathCase>& info) { return info.param.name; });

class LangMessages : public LanguageFolders {
 protected:
  void SetUp() override {
    LanguageFolders::SetUp();
    WriteUtf16("C/Prog/Kiv.ini", u"[SYSTEM]\r\nLANGPATH=ja\r\n");
    // Entry 3003 holds backslash, r, backslash, n as four written characters, not a line break.
    // Entry 3004 is longer than the 1023 characters a message may return.
    WriteUtf16("C/Prog/ja/KivMsgAM.ini",
               u"[MESSAGE]\r\n3002=設計ファイルがありません\r\n3003=一行目\\r\\n二行目\r\n3004=" +
                   std::u16string(1500, u'長') + u"\r\n");
  }
};

TEST_F(LangMessages, PresentMissingAndFileMissing) {
  EXPECT_EQ(KivCmnPC_GetLangMsgW(3002, u"KivMsgAM.ini", u"C:\\Prog"), u"設計ファイルがありません");
  // A missing number and a missing file give different texts; the second also names the full path
  // that was tried.
  EXPECT_EQ(KivCmnPC_GetLangMsgW(3001, u"KivMsgAM.ini", u"C:\\Prog"), u"Message Not Found[3001]");
  EXPECT_EQ(KivCmnPC_GetLangMsgW(3001, u"KivMsgDM.ini", u"C:\\Prog"),
            u"Message File Not Found[3001]\r\nC:\\Prog\\ja\\KivMsgDM.ini");
  // Written line breaks stay as they are here.
  EXPECT_EQ(KivCmnPC_GetLangMsgW(3003, u"KivMsgAM.ini", u"C:\\Prog"), u"一行目\\r\\n二行目");
  // An overlong message is cut to 1023 characters without any error.
  EXPECT_EQ(KivCmnPC_GetLangMsgW(3004, u"KivMsgAM.ini", u"C:\\Prog"), std::u16string(1023, u'長'));
}

TEST_F(LangMessages, FileNameIsNoFormat) {
  // The percent signs must come out unchanged, which shows that the name is inserted as text and
  // not read as a format.
  EXPECT_EQ(KivCmnPC_GetLangMsgW(7, u"%s%d%n.ini", u"C:\\Prog"),
            u"Message File Not Found[7]\r\nC:\\Prog\\ja\\%s%d%n.ini");
}

// ANSI fixtures come from Python's cp932 codec.
TEST_F(LangMessages, AnsiNamesAreConverted) {
  // In cp932 the second byte of 表 is 0x5C, the code of a backslash, so the name has to be
  // converted as a whole before it is used in a path.
  WriteUtf16("C/Prog/ja/表示.ini", u"[MESSAGE]\r\n5=表示\r\n");
  const std::string names = testing::RunPython(
      "import sys\nsys.stdout.buffer.write('表示.ini\\n'.encode('cp932') + 'C:\\\\Prog'.encode('cp932'))\n");
  // The newline separates file name and folder. No two-byte cp932 character contains that byte, so
  // the first one found is the separator.
  const std::size_t newline = names.find('\n');
  ASSERT_NE(newline, std::string::npos) << "python3 did not answer";
  const std::string file = names.substr(0, newline);
  const std::string base = names.substr(newline + 1);
  EXPECT_EQ(KivCmnPC_GetLangMsgA(5, file.c_str(), base.c_str()), u"表示");
  EXPECT_EQ(KivCmnPC_GetLangMsgA(6, file.c_str(), base.c_str()), u"Message Not Found[6]");
}

// The program's own messages: a copy of a small program in C:\Prog finds them beside itself.
TEST_F(LangMessages, ProgramFolderMessagesGetRealLineBreaks) {
  WriteUtf16("C/Prog/ja/KivMsgDM.ini", u"[MESSAGE]\r\n10=データ\\r\\nサーバー\r\n");
  const std::filesystem::path child = root_ / "C" / "Prog" / "lang_child";
  std::filesystem::copy_file(kiv::process::ProgramFolder() / "common_lang_child", child);
  // KIV_ROOT points the child at the same temporary machine; the library path is needed because
  // the copy no longer sits beside the shared libraries of the test build.
  const std::vector<std::string> env{"KIV_ROOT=" + root_.string(),
                                     "LD_LIBRARY_PATH=" + kiv::process::ProgramFolder().string()};
  // The am and dm calls turn the written \r\n into real line breaks, while the w call returns the
  // same entry 3003 as it stands in the file.
  EXPECT_EQ(testing::RunAndCapture({child.string(), "am", "3003"}, env), "一行目\r\n二行目");
  EXPECT_EQ(testing::RunAndCapture({child.string(), "dm", "10"}, env), "データ\r\nサーバー");
  EXPECT_EQ(testing::RunAndCapture({child.string(), "w", "3003"}, env), "一行目\\r\\n二行目");
  EXPECT_EQ(testing::RunAndCapture({child.string(), "dm", "11"}, env), "Message Not Found[11]");
}

using FolderTrees = LanguageFolders;

TEST_F(FolderTrees, CopyFolderCopiesTwoLevelsOverReadOnlyFiles) {
  MakeFile("C/Src/a.txt", "a");
  MakeFile("C/Src/sub/b.txt", "b");
  MakeFile("C/Src/sub/deeper/c.txt", "c");
  MakeFile("C/Dst/a.txt", "old");
  // The existing file is read-only and has other content, so the copy must both get past the
  // attribute and replace what is there.
  ASSERT_NE(win::SetFileAttributes(u"C:\\Dst\\a.txt", win::FILE_ATTRIBUTE_READONLY), 0);
  EXPECT_EQ(KivCmnPC_CopyFolder(u"C:\\Src", u"C:\\Dst"), 1);
  EXPECT_EQ(Content("C/Dst/a.txt"), "a");
  EXPECT_EQ(Content("C/Dst/sub/b.txt"), "b");
  EXPECT_EQ(Content("C/Dst/sub/deeper/c.txt"), "c");
  // With no source the call fails before creating the destination folder.
  EXPECT_EQ(KivCmnPC_CopyFolder(u"C:\\Missing", u"C:\\Dst2"), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C" / "Dst2"));
}

TEST_F(FolderTrees, CopyFolderNeverFollowsLinks) {
  MakeFile("C/Outside/secret.txt", "s");
  MakeFile("C/Src/a.txt", "a");
  // One link to a folder and one to a file, both leading out of the source: neither the links nor
  // what they point at may appear in the copy, and the result is still 1.
  std::filesystem::create_directory_symlink(root_ / "C" / "Outside", root_ / "C" / "Src" / "link");
  std::filesystem::create_symlink(root_ / "C" / "Outside" / "secret.txt", root_ / "C" / "Src" / "file_link");
  EXPECT_EQ(KivCmnPC_CopyFolder(u"C:\\Src", u"C:\\Dst"), 1);
  EXPECT_EQ(Content("C/Dst/a.txt"), "a");
  EXPECT_FALSE(std::filesystem::exists(root_ / "C" / "Dst" / "link"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C" / "Dst" / "file_link"));
}

TEST_F(FolderTrees, DeleteFolderLeavesOnlyTheFolder) {
  MakeFile("C/Work/a.txt");
  MakeFile("C/Work/sub/b.txt");
  MakeFile("C/Work/sub/deeper/c.dat");
  MakeFile("C/Keep/kept.txt", "k");
  // A read-only file two levels down must not stop the deletion of the folder that holds it.
  ASSERT_NE(win::SetFileAttributes(u"C:\\Work\\sub\\b.txt", win::FILE_ATTRIBUTE_READONLY), 0);
  std::filesystem::create_directory_symlink(root_ / "C" / "Keep", root_ / "C" / "Work" / "link");
  // The pattern * takes everything below the folder but leaves the folder itself.
  EXPECT_EQ(KivCmnPC_DeleteFolder(u"C:\\Work", u"*"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "C" / "Work"));
  EXPECT_TRUE(std::filesystem::is_empty(root_ / "C" / "Work"));
  EXPECT_EQ(Content("C/Keep/kept.txt"), "k");  // the link went, not what it pointed to
  // Nothing to delete counts as success, as with the other folder deletion.
  EXPECT_EQ(KivCmnPC_DeleteFolder(u"C:\\Missing", u"*"), 1);
}

TEST_F(FolderTrees, DeleteFolderPatternAlsoPicksTheSubFolders) {
  MakeFile("C/Work/a.txt");
  MakeFile("C/Work/b.dat");
  MakeFile("C/Work/logs.txt/old.txt");
  MakeFile("C/Work/logs.txt/old.dat");
  MakeFile("C/Work/other/c.txt");
  // The pattern is applied to folder names too. logs.txt matches and is entered, where old.txt
  // goes and old.dat stays; the folder is then not empty and remains, yet the result is 1. The
  // folder other does not match, so its c.txt is kept although the file's own name would fit.
  EXPECT_EQ(KivCmnPC_DeleteFolder(u"C:\\Work", u"*.txt"), 1);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C" / "Work" / "a.txt"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "C" / "Work" / "b.dat"));
  EXPECT_FALSE(std::filesystem::exists(root_ / "C" / "Work" / "logs.txt" / "old.txt"));
  EXPECT_TRUE(std::filesystem::exists(root_ / "C" / "Work" / "logs.txt" / "old.dat"));  // not empty: stays
  EXPECT_TRUE(std::filesystem::exists(root_ / "C" / "Work" / "other" / "c.txt"));       // not visited
}

}  // namespace
}  // namespace kiv::cmn
