#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "kivsub_fixture.h"
#include "platform/text/utf16le.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/msgbox.h"

namespace kiv::kivsub::testing {
namespace {

std::string Utf16Ini(std::u16string_view text) { return "\xFF\xFE" + kiv::utf16le::ToBytes(text); }

TEST_F(KivSubTest, SetLibPathRefusesAnEmptyPathAndKeepsThePrevious) {
  EXPECT_EQ(KivSub_SetLibPath(u"C:\\Other", u""), 2001);
  EXPECT_EQ(KivSub_SetLibPath(nullptr, u"C:\\Other"), 2001);
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "C/Data/SPEC"));
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "C/Data/DATA"));
  EXPECT_EQ(Take(KivSub_GetLangPath()), u"en");  // still C:\Kiv
}

// Every file below the machine (the run folder's sockets and locks aside) with its content.
std::map<std::string, std::string> MachineFiles(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string relative = std::filesystem::relative(entry.path(), root).string();
    if (relative.rfind("run", 0) == 0 || relative == "kivsub.out") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[relative] = entry.is_regular_file() ? std::string(std::istreambuf_iterator<char>(in), {}) : "<folder>";
  }
  return files;
}

// In a process that has not set the library's paths, every call that would build a path from
// them refuses, and nothing is started, written or emptied (not in the current folder either).
// A message names the file it looked for below the current folder, as the add-in shows it.
TEST_F(KivSubTest, CallsBeforeSetLibPathRefuseAndTouchNothing) {
  InstallPeer("C/Kiv/VUVUDUZ/KivLink");
  InstallPeer("C/Data/WORK/PREVIEW/HTBIN/KivPrev");
  MakeFile("C/Data/SPEC/Shop/KivLink_0000.txt", "PC2CEEX,C:\\Data\\SPEC\\Shop\\9\\a.ini,\\App\\INI\r\n");
  MakeFile("C/Data/MT/Items.txt", "x");
  MakeFile("C/Data/wlan.ini", "[WLAN]\r\n");
  MakeFile("current/icon.bmp", "BM");
  ASSERT_TRUE(win::OpenClipboard(0));
  ASSERT_TRUE(kiv::clipboard::Put(win::CF_TEXT, "kept"));
  win::CloseClipboard();
  const auto before = MachineFiles(root_);

  const std::string printed = RunKivsub({{"SetLibPath", "", "C:\\Kiv"},
                                         {"GetMsg", "2003"},
                                         {"GetLangPath"},
                                         {"GetLangString", "FORMAT", "WEEK", "none"},
                                         {"FormatDate", "20240102"},
                                         {"MakeIni", "C:\\Data\\Orders.ini"},
                                         {"SortFile", "C:\\Data\\MT\\Items.txt", "C:\\Data\\MT\\Sorted.txt"},
                                         {"HT2Clipboard"},
                                         {"SendApp", "C:\\Data\\SPEC\\Shop"},
                                         {"SendMT", "C:\\Data\\MT\\Items.txt"},
                                         {"SendWlanCfg", "C:\\Data\\wlan.ini"},
                                         {"Preview", "Shop"},
                                         {"CopyToolbarIcon", ".\\icon.bmp"}},
                                        false);
  EXPECT_EQ(printed,
            "SetLibPath: 2001\nGetMsg: Message File Not Found[2003]\r\nAPPMAN\\en\\KivMsgAM.ini\nGetLangPath: \nGetLangString: \nFormatDate: \nMakeIni: 2001\n"
            "SortFile: 2001\nHT2Clipboard: 2001\nSendApp: 2001\nSendMT: 2001\nSendWlanCfg: 2001\nPreview: 2001\n"
            "CopyToolbarIcon: 2001\n");
  EXPECT_EQ(MachineFiles(root_), before);
}

TEST_F(KivSubTest, MessagesAndLanguageStrings) {
  MakeFile("C/Kiv/APPMAN/en/KivMsgAM.ini", Utf16Ini(u"[MESSAGE]\r\n2003=Missing file.\\r\\nGenerate first.\r\n"));
  EXPECT_EQ(Take(KivSub_GetMsg(2003)), u"Missing file.\r\nGenerate first.");
  EXPECT_EQ(Take(KivSub_GetMsg(2004)), u"Message Not Found[2004]");
  EXPECT_EQ(Take(KivSub_GetLangString(u"FORMAT", u"WEEK", u"none")),
            Take(KivSub_ReadIniString(u"FORMAT", u"WEEK", u"none", u"C:\\Kiv\\GENEMAN\\9\\en\\APPINI\\AppSheet.ini")));
  EXPECT_EQ(Take(KivSub_GetLangString(u"NOPE", u"NOPE", u"fallback")), u"fallback");
}

TEST_F(KivSubTest, PathHelpersRefuseWhatDoesNotFitInsteadOfCutting) {
  EXPECT_EQ(Take(KivSub_PathAppend(u"C:\\A", u"b.txt")), u"C:\\A\\b.txt");
  EXPECT_EQ(Take(KivSub_PathRemoveExtension(u"C:\\A\\b.txt")), u"C:\\A\\b");
  const std::u16string longPath = u"C:\\" + std::u16string(510, u'a');
  EXPECT_EQ(Take(KivSub_PathAppend(longPath.c_str(), u"more.txt")), u"");
  EXPECT_EQ(Take(KivSub_PathRemoveExtension((longPath + u"aaaaaaaaaaaaaa.txt").c_str())), u"");
}

TEST_F(KivSubTest, CompareDirTakesTheFolderOfThePath) {
  EXPECT_EQ(KivSub_CompareDir(u"C:\\A\\b.txt", u"c:\\a"), 1);
  EXPECT_EQ(KivSub_CompareDir(u"C:\\A\\b.txt", u"c:\\a\\"), 1);
  EXPECT_EQ(KivSub_CompareDir(u"C:\\A\\B\\c.txt", u"C:\\A"), 0);
}

struct RecentCase {
  const char* name;
  std::vector<std::u16string> stored;  // keys 01.. in order
  const char16_t* entry;
  int mode;
  std::vector<std::u16string> expected;  // keys 01..16
};

class UpdateRecentTest : public KivSubTest, public ::testing::WithParamInterface<RecentCase> {};

TEST_P(UpdateRecentTest, KeepsSixteenEntriesNewestFirst) {
  const RecentCase& c = GetParam();
  std::u16string ini = u"[RECENT]\r\n";
  for (std::size_t i = 0; i < c.stored.size(); ++i)
    ini += (i < 9 ? u"0" : u"") + kiv::text::Utf8ToUtf16(std::to_string(i + 1)) + u"=" + c.stored[i] + u"\r\n";
  MakeFile("C/Data/recent.ini", Utf16Ini(ini));
  EXPECT_EQ(KivSub_UpdateRecent(u"C:\\Data\\recent.ini", u"RECENT", c.entry, c.mode), 0);
  for (int i = 1; i <= 16; ++i) {
    const std::u16string key = (i < 10 ? u"0" : u"") + kiv::text::Utf8ToUtf16(std::to_string(i));
    EXPECT_EQ(Take(KivSub_ReadIniString(u"RECENT", key.c_str(), u"?", u"C:\\Data\\recent.ini")), c.expected[i - 1])
        << c.name << " key " << i;
  }
  EXPECT_EQ(Take(KivSub_ReadIniString(u"RECENT", u"17", u"none", u"C:\\Data\\recent.ini")), u"none");
}

std::vector<std::u16string> Numbered(int from, int to) {
  std::vector<std::u16string> v;
  for (int i = from; i <= to; ++i) v.push_back(u"f" + kiv::text::Utf8ToUtf16(std::to_string(i)));
  return v;
}
std::vector<std::u16string> Padded(std::vector<std::u16string> v) {
  v.resize(16);
  return v;
}
std::vector<std::u16string> Concat(std::vector<std::u16string> a, const std::vector<std::u16string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateRecentTest,
    ::testing::Values(RecentCase{"new entry pushes the sixteenth out", Numbered(1, 16), u"new", 0,
                                 Concat({u"new"}, Numbered(1, 15))},
                      RecentCase{"mode 1 removes the entry", Numbered(1, 16), u"f5", 1,
                                 Padded(Concat(Numbered(1, 4), Numbered(6, 16)))},
                      RecentCase{"an existing entry moves to the front", Numbered(1, 3), u"f3", 0,
                                 Padded({u"f3", u"f1", u"f2"})},
                      RecentCase{"duplicates collapse", {u"a", u"b", u"a"}, u"c", 0, Padded({u"c", u"a", u"b"})}));

TEST_F(KivSubTest, MoveTrashPutsTheFileInTheRecycleBin) {
  MakeFile("C/Data/old.ini", "old");
  EXPECT_EQ(KivSub_MoveTrash(u"C:\\Data\\old.ini"), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Data/old.ini"));
  EXPECT_EQ(Content("Trash/files/old.ini"), "old");
  EXPECT_EQ(KivSub_MoveTrash(u"C:\\Data\\old.ini"), 2013);
  const std::u16string longName = u"C:\\" + std::u16string(300, u'a');
  EXPECT_EQ(KivSub_MoveTrash(longName.c_str()), 2013);
}

TEST_F(KivSubTest, GetVersionListsEveryFileWithItsProductVersion) {
  MakeFile("C/Bin/plain.txt", "no version");
  MakeFile("C/Bin/.hidden", "x");
  EXPECT_EQ(Take(KivSub_GetVersion(u"C:\\Bin", u"*.*")), u"0.0.0.0\tplain.txt");
  EXPECT_EQ(Take(KivSub_GetVersion(u"C:\\Bin", u"*.exe")), u"");
}

TEST_F(KivSubTest, QueryAndAbout) {
  EXPECT_EQ(KivSub_Query(), -1);
  // The About box is a modal dialog: noted and closed with its OK button once it waits.
  win::HWND about = 0;
  bool hasOk = false;
  kiv::messages::SetIdleHook([&] {
    const win::HWND shown = win::FindWindow(nullptr, u"About");
    if (shown == 0 || shown == about) return false;
    about = shown;
    hasOk = win::GetDlgItem(shown, win::IDOK) != 0;
    win::PostMessage(shown, win::WM_COMMAND, win::IDOK, 0);
    return false;
  });
  EXPECT_EQ(KivSub_About(), 0);
  kiv::messages::SetIdleHook({});
  EXPECT_NE(about, 0u) << "no About dialog";
  EXPECT_TRUE(hasOk);
  EXPECT_EQ(win::FindWindow(nullptr, u"About"), 0u) << "closed by OK";
}

// A 24-bit bitmap file of width x height, magenta where key(x, y).
std::string Bitmap(int width, int height, bool (*key)(int, int)) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  std::string pixels;
  for (int y = height - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < width; ++x) row += key(x, y) ? std::string("\xFF\x00\xFF", 3) : std::string("\x10\x20\x30", 3);
    row.resize(static_cast<std::size_t>(rowBytes), '\0');
    pixels += row;
  }
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(i < 4 ? (v >> (8 * i)) & 0xFF : 0);  // wider fields: zeros
    return s;
  };
  std::string info = le(40, 4) + le(static_cast<std::uint32_t>(width), 4) + le(static_cast<std::uint32_t>(height), 4) +
                     le(1, 2) + le(24, 2) + le(0, 4) + le(static_cast<std::uint32_t>(pixels.size()), 4) + le(0, 16);
  return "BM" + le(static_cast<std::uint32_t>(14 + info.size() + pixels.size()), 4) + le(0, 4) + le(54, 4) + info + pixels;
}

TEST_F(KivSubTest, ToolbarIconFaceAndMask) {
  const std::string file = Bitmap(3, 2, [](int x, int y) { return x == 0 || (x == 2 && y == 1); });
  MakeFile("C/Kiv/icons/button.bmp", file);
  ASSERT_EQ(KivSub_CopyToolbarIcon(u".\\icons\\button.bmp"), 0);  // relative to the system folder
  const win::UINT face = win::RegisterClipboardFormat(u"Toolbar Button Face");
  const win::UINT mask = win::RegisterClipboardFormat(u"Toolbar Button Mask");
  EXPECT_EQ(kiv::clipboard::Read(face), file.substr(14));
  const auto maskBlock = kiv::clipboard::Read(mask);
  ASSERT_TRUE(maskBlock);
  ASSERT_EQ(maskBlock->size(), 8u + 50u);  // two rows of 4 bytes, plus 50
  // Rows bottom-up: the bottom row (y = 1) has x = 0 and x = 2 keyed, the top row x = 0.
  EXPECT_EQ(static_cast<unsigned char>((*maskBlock)[48]), 0xA0);
  EXPECT_EQ(static_cast<unsigned char>((*maskBlock)[52]), 0x80);
  EXPECT_EQ(maskBlock->substr(40, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));

  MakeFile("C/Kiv/icons/empty.bmp", Bitmap(0, 2, [](int, int) { return false; }));
  EXPECT_EQ(KivSub_CopyToolbarIcon(u"C:\\Kiv\\icons\\empty.bmp"), 2012);
  EXPECT_EQ(KivSub_CopyToolbarIcon(u"C:\\Kiv\\icons\\none.bmp"), 2012);
}

TEST_F(KivSubTest, JapaneseMachinesNameTheFormatsInJapanese) {
  UseWithIni("[machine]\nkind=PC\nlangid=0x0411\n");
  ASSERT_EQ(KivSub_SetLibPath(u"C:\\Data", u"C:\\Kiv"), 0);
  MakeFile("C/Kiv/b.bmp", Bitmap(1, 1, [](int, int) { return true; }));
  ASSERT_EQ(KivSub_CopyToolbarIcon(u"C:\\Kiv\\b.bmp"), 0);
  EXPECT_TRUE(kiv::clipboard::Read(win::RegisterClipboardFormat(u"ツールバーのボタン マスク")));
  EXPECT_TRUE(kiv::clipboard::Read(win::RegisterClipboardFormat(u"ツールバーのボタン イメージ")));
}

}  // namespace
}  // namespace kiv::kivsub::testing
