// The language switch on a small installation: P = C:\Kiv\LANG, the root C:\, the program
// folders C:\Kiv\APPMAN and C:\Kiv\VUVUDUZ. Rows offered, the switch in both modes, a read-only
// file replaced with its old copy in the recycle bin, the add-in held open, a failed copy.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../../../platform/tests/program_runs.h"
#include "../../../platform/tests/temp_machine.h"
#include "kivlang/kivlang.h"
#include "platform/base/handles.h"
#include "platform/files/files.h"
#include "platform/text/text.h"

namespace kiv::lang {
namespace {

namespace fs = std::filesystem;
constexpr char16_t kP[] = u"C:\\Kiv\\LANG";

// A temporary machine whose drive C: is the folder C under root_, with two language folders.
// Message boxes are logged to a file and answered from an environment variable, so a switch runs
// without a user.
class LanguageSwitch : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
    ::setenv("KIV_MSGBOX_LOG", (root_ / "boxes.log").c_str(), 1);
    // The ja tree brings the VUVUDUZ folder with it. APPMAN is in neither language, so it is made
    // below; without it the switch could not write that Kiv.ini.
    MakeFile("C/Kiv/LANG/ja/Kiv/VUVUDUZ/ja/KivMsgDM.ini", "ja messages");
    MakeFile("C/Kiv/LANG/ja/DATA_Lookup.xls", "ja lookup");
    MakeFile("C/Kiv/LANG/en/DATA_Lookup.xls", "en lookup");
    MakeDir("C/Kiv/APPMAN");
  }
  void TearDown() override {
    ::unsetenv("KIV_MSGBOX_LOG");
    ::unsetenv("KIV_MSGBOX_ANSWERS");
    TempMachine::TearDown();
  }
  // Removes the log after reading it, so each call returns only the boxes shown since the one
  // before.
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts = kiv::testing::BoxTexts(root_ / "boxes.log");
    fs::remove(root_ / "boxes.log");
    return texts;
  }
  // Writes each row as [name|folder]; a row from folder mode has no name and reads [|ja].
  std::string Names(const LanguageList& list) {
    std::string out;
    for (const LangRow& r : list.rows) out += "[" + kiv::text::Utf16ToUtf8(r.name) + "|" + kiv::text::Utf16ToUtf8(r.folder) + "]";
    return out;
  }
};

TEST_F(LanguageSwitch, RowsComeFromTheListOrFromTheFolders) {
  LanguageList folders = ReadLanguageRows(kP);
  EXPECT_TRUE(folders.folderMode);
  // The order of a folder search is not fixed, so both orders pass.
  EXPECT_TRUE(Names(folders) == "[|ja][|en]" || Names(folders) == "[|en][|ja]") << Names(folders);
  // Rows whose folder is missing are left out without shifting the later ones.
  MakeFile("C/Kiv/LANG/KivLang.ini",
           "[LIST]\r\n01=Japanese\r\n02=French\r\n03=English\r\n05=Never\r\n[LANGPATH]\r\n01=ja\r\n02=fr\r\n03=en\r\n05=en\r\n");
  // 02 is dropped because there is no fr folder. 05 has an existing folder, but the empty 04 ends
  // the list before it.
  EXPECT_EQ(Names(ReadLanguageRows(kP)), "[Japanese|ja][English|en]");
  MakeFile("C/Kiv/LANG/KivLang.ini", "[LIST]\r\n01=\r\n02=English\r\n[LANGPATH]\r\n02=en\r\n");
  // The empty 01 ends the list at once. Since KivLang.ini exists, the sub-folders are not offered
  // in its place.
  EXPECT_EQ(Names(ReadLanguageRows(kP)), "");
  // A null row is refused before any question, so the log holds this one box.
  EXPECT_EQ(SwitchLanguage(kP, nullptr, true), Outcome::NoSelection);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Please select the language"});
}

TEST_F(LanguageSwitch, ModesDifferInReplacingAndReporting) {
  struct Case {
    bool interactive;
    const char* answers;
    Outcome outcome;
    std::vector<std::string> boxes;
    const char* lookupAfter;
    bool recycled;
  };
  const LangRow japanese{u"Japanese", u"ja"};
  // Each question uses up one answer in turn: "IDOK,IDCANCEL" accepts the language but keeps
  // existing files. The reduced case has a single answer because the second question is not asked,
  // and it still counts as switched with the old lookup in place.
  const Case cases[] = {
      {true, "IDOK,IDOK", Outcome::Switched,
       {"Japanese OK ?", "over write DATA_Lookup.xls or *.xlt ?", "Language setting success"}, "ja lookup", true},
      {true, "IDOK,IDCANCEL", Outcome::Switched,
       {"Japanese OK ?", "over write DATA_Lookup.xls or *.xlt ?", "Language setting success"}, "old lookup", false},
      {false, "IDOK", Outcome::Switched, {"Japanese OK ?"}, "old lookup", false},
      {true, "IDCANCEL", Outcome::Declined, {"Japanese OK ?"}, "old lookup", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    // Takes away what an earlier case recycled, copied or recorded; otherwise the declined case
    // would find the ja messages and LANGPATH of the switch before it.
    fs::remove_all(root_ / "Trash");
    fs::remove_all(root_ / "C/Kiv/VUVUDUZ");
    fs::remove(root_ / "C/Kiv/APPMAN/Kiv.ini");
    MakeFile("C/DATA_Lookup.xls", "old lookup");
    // Makes the first case prove that a read-only file can be replaced too.
    win::SetFileAttributes(u"C:\\DATA_Lookup.xls", win::FILE_ATTRIBUTE_READONLY);
    ::setenv("KIV_MSGBOX_ANSWERS", c.answers, 1);
    EXPECT_EQ(SwitchLanguage(kP, &japanese, c.interactive), c.outcome);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(Content("C/DATA_Lookup.xls"), c.lookupAfter);
    // The old file goes to the bin only when it is replaced, so the other three cases expect none
    // there.
    EXPECT_EQ(fs::exists(root_ / "Trash/files/DATA_Lookup.xls"), c.recycled);
    const bool switched = c.outcome == Outcome::Switched;
    // This file is not there beforehand, so every completed switch copies it, even with replace
    // off.
    EXPECT_EQ(Content("C/Kiv/VUVUDUZ/ja/KivMsgDM.ini"), switched ? "ja messages" : "");
    // Both files must name the language after a switch and neither after a refusal. The one in
    // VUVUDUZ also depends on the copy having made its folder.
    for (const char* ini : {"C/Kiv/APPMAN/Kiv.ini", "C/Kiv/VUVUDUZ/Kiv.ini"})
      EXPECT_EQ(Content(ini).find("LANGPATH=ja") != std::string::npos, switched) << ini;
  }
  EXPECT_EQ(Content("Trash/files/DATA_Lookup.xls"), "");  // the last case recycled nothing
}

TEST_F(LanguageSwitch, TheAddinHeldOpenOrAFailedCopyChangesNoSetting) {
  const LangRow japanese{u"Japanese", u"ja"};
  MakeFile("C/Vorda.xla", "add-in");
  {
    // The spreadsheet program holds the add-in open.
    const win::HANDLE held = win::CreateFile(u"C:\\Vorda.xla", win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                             win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0);
    // The handle allows others to read only, so the exclusive write access AddinInUse asks for is
    // refused while it is open.
    ASSERT_NE(held, win::INVALID_HANDLE_VALUE);
    ::setenv("KIV_MSGBOX_ANSWERS", "IDOK,IDOK", 1);
    EXPECT_EQ(SwitchLanguage(kP, &japanese, true), Outcome::AddinBusy);
    win::CloseHandle(held);
  }
  // The add-in is tested after both questions, so they are logged before the request to exit.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Japanese OK ?", "over write DATA_Lookup.xls or *.xlt ?",
                                               "Please exit Excel"}));
  // Only the copied tree would make this folder, so its absence shows that the copy had not begun.
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/VUVUDUZ"));
  // A file where the language has a folder: the copy fails, and no Kiv.ini names the language.
  MakeFile("C/Kiv/VUVUDUZ", "a file, not a folder");
  ::setenv("KIV_MSGBOX_ANSWERS", "1,1", 1);  // a new script of answers
  // The add-in is closed by now, so the switch reaches the copy. CreateDirectory fails on the file
  // named VUVUDUZ, and the false passes up from inside Kiv to the top of the tree.
  EXPECT_EQ(SwitchLanguage(kP, &japanese, true), Outcome::CopyFailed);
  const std::vector<std::string> boxes = Boxes();
  // back() on an empty vector is undefined, so the test stops here if no box was logged.
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Language setting failed");
  // APPMAN exists from SetUp, so a Kiv.ini would appear here if the setting had been written.
  EXPECT_FALSE(fs::exists(root_ / "C/Kiv/APPMAN/Kiv.ini"));
}

}  // namespace
}  // namespace kiv::lang
