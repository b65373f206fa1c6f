// The application screen run modally, as the menu runs it, with keys and scans fed whenever it
// waits: the field operations (Enter, clear, back, page and function keys, scans), checks and
// lookups with their boxes, exec definitions, and the entries the outputs write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "kivapp/kiv_scan.h"
#include "kivapp/screens/kiv_app_dlg.h"
#include "kivapp/screens/kiv_msg_box.h"
#include "platform/clock/clock.h"
#include "platform/controls/message_box.h"
#include "platform/sound/sound.h"
#include "platform/ui/cursor.h"
#include "platform/windows/windows.h"
#include "golden_tree.h"
#include "screen_test_support.h"
#include "termsys/device.h"

namespace kiv::app::testing {
namespace {

// Code (scanned, RETURN on) is looked up in the Items master file, which fills Name; Qty must be
// 1 to 999 and runs an exec definition that computes Total; Enter in Qty (the last field)
// commits the entry. Note takes scans without a definition of its own.
constexpr char16_t kApp[] =
    u"[DIALOG]\r\nRECT=0,0,240,300\r\n"
    u"[IMGBTN]\r\n01=1011,0,276,60,24,0,0,0,C,Exit\r\n02=1012,60,276,60,24,0,0,0,CD,Prev\r\n"
    u"03=1013,120,276,60,24,0,0,0,CD,Next\r\n04=1014,180,276,60,24,0,0,0,C,Entry\r\n"
    u"[EDIT]\r\n01=2001,70,42,80,26,0,0,0,6,0,1,Code\r\n02=2002,70,74,80,26,0,0,0,10,0,1,Name\r\n"
    u"03=2003,70,106,80,26,0,0,0,3,0,1,Qty\r\n04=2004,70,138,80,26,0,0,0,8,0,1,Total\r\n"
    u"[FOCUS]\r\n01=2001\r\n02=2002\r\n03=2003\r\nSTART=2001\r\nLOOP=2001\r\nLASTENTRY=1\r\nEXIT=1011\r\n"
    u"PREV=1012\r\nNEXT=1013\r\nENTRY=1014\r\n"
    u"[INIT]\r\n01=2002,,\r\n02=2003,,\r\n"
    u"[SCAN]\r\n01=2001,SCAN_2001\r\n\r\n[SCAN_2001]\r\nMODE=ALL\r\nRETURN=1\r\n"
    u"[CHECK]\r\n01=2003,CHECK_2003\r\n\r\n[CHECK_2003]\r\nTYPE=INT\r\nEMPTY=1\r\nFROM=1\r\nTO=999\r\n"
    u"[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n[LOOKUP_2001]\r\nFILENAME=Items.txt\r\nSET=2002=1\r\n"
    u"[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=0\r\nMODE=INSERT\r\nFILENAME=Orders.txt\r\n"
    u"FIELDDEF=Orders\r\nSETFIELD=CODE,NAME,QTY,TOTAL\r\nCMD=ODBC_EXEC2_W\r\nARG1=DSN=shop\r\nARG2=\r\n"
    u"ARG3=INSERT INTO [Orders$] ([CODE],[NAME],[QTY],[TOTAL]) VALUES( '%s', '%s', '%s', '%s');\r\n"
    u"DATA=$2001,$2002,$2003,$2004\r\n"
    u"[FIELD]\r\n01=Code,2001,\r\n02=Name,2002,\r\n03=Qty,2003,\r\n04=Total,2004,\r\n"
    u"[exec]\r\n01=2003.exec.enter\r\n\r\n[2003.exec.enter]\r\napp=\"\"total\"\"\r\narg=Qty\r\ndisp=0\r\n"
    u"set=Total=0\r\n";

constexpr char16_t kDefinitions[] =
    u"[Orders]\r\nFIELD=CODE,NAME,QTY,TOTAL\r\nFIELDLEN=6,10,3,8\r\nFIELDLENA=6,10,3,8\r\nTYPE=LINEAR\r\n";

constexpr char16_t kMessages[] =
    u"[MESSAGE]\r\n11009=No such record\r\n11106=Enter a value\r\n11115=Too small\r\n11116=Too large\r\n"
    u"11102=Not a number\r\n11079=The program failed\r\n11002=No header\r\n11072=No such field\r\n"
    u"11074=Widths unusable\r\n11080=Line too long:\r\n";

constexpr char16_t kBoxLayout[] =
    u"[DIALOG]\r\nRECT=10,80,220,140\r\n[LABEL]\r\n01=1025,10,10,200,80,0,0,0,C,\r\n"
    u"[IMGBTN]\r\n01=1,20,100,80,24,0,0,0,C,Yes\r\n02=2,120,100,80,24,0,0,0,C,No\r\n"
    u"[FOCUS]\r\n01=1\r\n02=2\r\nSTART=1\r\n";

// One thing done to the screen while it waits.
struct Act {
  enum Kind { Key, Type, Scan, Call } kind;
  win::UINT key = 0;
  std::u16string text;
  long source = scan_source::kLaser;
  std::function<void(win::HWND screen)> call;
};
Act K(win::UINT key) { return {Act::Key, key, {}, scan_source::kLaser, {}}; }
Act T(std::u16string text) { return {Act::Type, 0, std::move(text), scan_source::kLaser, {}}; }
Act S(std::u16string text, long source = scan_source::kLaser) { return {Act::Scan, 0, std::move(text), source, {}}; }
Act C(std::function<void(win::HWND)> call) { return {Act::Call, 0, {}, scan_source::kLaser, std::move(call)}; }

class AppScreen : public CKivAppDlg {
 public:
  AppScreen() : CKivAppDlg(102, nullptr) { args_.SetArgParameter(u"\"App.ini\""); }
};

// What a run left: the focus and values when the script was done, the texts of the boxes it
// answered, and whether the screen was still open.
struct Outcome {
  int focus = 0;
  std::map<win::UINT, std::u16string> values;
  std::map<win::UINT, std::u16string> texts;
  std::vector<std::u16string> boxes;
  std::vector<win::HCURSOR> cursors;  // the machine's cursor while each box was open
  bool open = false;
};

class AppDlg : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    kiv::clock::UseVirtual(true);
    kiv::controls::UseMessageBoxWindows(true);
    WriteIni("App.ini", kApp);
    WriteIni("_DBDef.ini", kDefinitions);
    WriteIni("_Msg.ini", kMessages);
    for (const char* box : {"_ErrBox.ini", "_WarBox.ini", "_QstBox.ini", "_InfoBox.ini"}) WriteIni(box, kBoxLayout);
    WriteUtf16("MT/Items.txt", u"CODE\tNAME      \r\n4711\tWidget    \r\n4712\tGadget    \r\n");
    // The exec definition's program: Total = Qty × 12, handed back in the update file.
    MakeDir("device/KIV/WORK");
    const std::filesystem::path tool = MakeFile(
        "device/KIV/BIN/total",
        "#!/bin/sh\nout='\\377\\376'\nfor d in $(echo $((KIV_COMMAND_LINE * 12)) | sed 's/./& /g'); do "
        "out=\"$out$d\\000\"; done\nprintf \"$out\\r\\000\\n\\000\" > '" +
            HostPath("WORK/_UpdateData.txt").string() + "'\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  }
  void TearDown() override {
    kiv::controls::UseMessageBoxWindows(false);
    kiv::clock::UseReal();
    ScreenTest::TearDown();
  }

  // Runs the screen: each act when it waits; a box that opens is noted and answered with the
  // next of answers (F1, No, when none is left).
  Outcome Run(const std::vector<Act>& acts, std::vector<win::UINT> answers = {}) {
    Outcome out;
    AppScreen screen;
    std::size_t next = 0;
    std::size_t answered = 0;
    kiv::messages::SetIdleHook([&] {
      const win::HWND active = kiv::keys::ActiveWindow();
      if (screen.m_hWnd == 0) return false;
      if (active != 0 && active != screen.m_hWnd) {
        const win::HWND label = win::GetDlgItem(active, static_cast<int>(kMsgBoxTextId));
        out.boxes.push_back(label != 0 ? kiv::ui::CWnd::FromHandle(label)->GetWindowText() : u"?");
        out.cursors.push_back(win::GetCursor());
        kiv::keys::PressKey(answered < answers.size() ? answers[answered++] : win::VK_F1);
        return true;
      }
      if (next < acts.size()) {
        const Act& act = acts[next++];
        switch (act.kind) {
          case Act::Key: kiv::keys::PressKey(act.key); break;
          case Act::Type: kiv::keys::TypeText(act.text); break;
          case Act::Scan:
            PresentScan(kiv::text::Utf16ToUtf8(act.text), act.source);
            win::PostMessage(screen.m_hWnd, WM_LZR_SCANNING, 1, act.source);
            break;
          case Act::Call: act.call(screen.m_hWnd); break;
        }
        return true;
      }
      out.open = true;
      out.focus = FocusId();
      for (win::UINT id : {2001u, 2002u, 2003u, 2004u}) {
        std::u16string value;
        if (screen.GetRealText(id, value)) out.values[id] = value;
        out.texts[id] = screen.GetDlgItem(static_cast<int>(id))->GetWindowText();
      }
      screen.EndDialog(0);
      win::PostMessage(screen.m_hWnd, win::WM_NULL, 0, 0);
      return false;
    });
    screen.DoModal();
    kiv::messages::SetIdleHook({});
    return out;
  }

  // The data file (its upload header is written beside it, Orders.hdr).
  std::string Orders() { return Content("device/KIV/HTOUT/Orders.txt"); }
  // Records of the data file: UTF-16LE, each field padded to its width.
  static std::string Record(const char16_t* code, const char16_t* name, const char16_t* qty, const char16_t* total) {
    auto padded = [](std::u16string s, std::size_t n) {
      s.resize(n, u' ');
      return s;
    };
    return kiv::utf16le::ToBytes(padded(code, 6) + u"\t" + padded(name, 10) + u"\t" + padded(qty, 3) + u"\t" +
                                 padded(total, 8) + u"\r\n");
  }
  static std::string Mark() { return "\xFF\xFE"; }
};

TEST_F(AppDlg, FieldOperations) {
  const std::u16string noRecord = u"No such record";
  struct Case {
    const char* name;
    std::vector<Act> acts;
    int focus;
    std::map<win::UINT, std::u16string> values;
    std::vector<std::u16string> boxes;
  };
  const std::vector<Case> cases{
      {"enter looks the code up and moves on", {T(u"4711"), K(win::VK_RETURN)}, 2002,
       {{2001, u"4711"}, {2002, u"Widget"}}, {}},
      {"a code without record: the box, the field keeps the focus and the linked field is emptied",
       {T(u"9999"), K(win::VK_RETURN)}, 2001, {{2001, u"9999"}, {2002, u""}}, {noRecord}},
      {"back takes a character off before the value is stored",
       {T(u"47111"), K(win::VK_BACK), K(win::VK_RETURN)}, 2002, {{2001, u"4711"}, {2002, u"Widget"}}, {}},
      {"a failed check shows its box and keeps the focus",
       {T(u"4711"), K(win::VK_RETURN), K(win::VK_RETURN), T(u"0"), K(win::VK_RETURN)}, 2003, {{2003, u"0"}},
       {u"1Too small"}},  // the bound is quoted before the text
      {"Down and Up walk the focus order without wrapping",
       {K(win::VK_UP), K(win::VK_DOWN), K(win::VK_DOWN), K(win::VK_DOWN)}, 2003, {}, {}},
      {"F2 and F3 do nothing while the page buttons are disabled", {K(win::VK_F3), K(win::VK_F2)}, 2001, {}, {}},
      {"a scan into a field with RETURN acts as Enter", {S(u"4712")}, 2002, {{2001, u"4712"}, {2002, u"Gadget"}}, {}},
      {"a scan into a field without scan definition fills it and stays",
       {K(win::VK_DOWN), K(win::VK_DOWN), S(u"123")}, 2003, {{2003, u"123"}}, {}},
      {"a scan from the imager reaches the field as well", {S(u"4711", scan_source::kImager)}, 2002,
       {{2002, u"Widget"}}, {}},
      {"F4 commits: the empty quantity fails first at entry",
       {T(u"4711"), K(win::VK_RETURN), K(win::VK_F4)}, 2003, {{2001, u"4711"}}, {u"Enter a value"}},
      {"a text put into the focused edit from outside is what Enter takes",
       {K(win::VK_DOWN), K(win::VK_UP),
        C([](win::HWND screen) { win::SetWindowText(win::GetDlgItem(screen, 2001), u"4712"); }), K(win::VK_RETURN)},
       2002, {{2001, u"4712"}, {2002, u"Gadget"}}, {}},
      {"a changed code clears its lookup: the entry looks it up again",
       {T(u"4711"), K(win::VK_RETURN), K(win::VK_DOWN), T(u"5"), K(win::VK_UP), K(win::VK_UP), T(u"9999"),
        K(win::VK_F4)},
       2001, {{2001, u"9999"}, {2003, u"5"}},
       {noRecord}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = Run(c.acts);
    ASSERT_TRUE(out.open) << "the screen ended";
    EXPECT_EQ(out.focus, c.focus);
    for (const auto& [id, value] : c.values) EXPECT_EQ(out.values.count(id) ? out.values.at(id) : u"(none)", value) << id;
    EXPECT_EQ(out.boxes, c.boxes);
    EXPECT_EQ(Orders(), "") << "nothing was committed";
  }
}

TEST_F(AppDlg, EnterInTheLastFieldRunsTheExecAndCommitsTheEntry) {
  const Outcome out = Run({T(u"4711"), K(win::VK_RETURN), K(win::VK_RETURN), T(u"5"), K(win::VK_RETURN), T(u"4712"),
                           K(win::VK_RETURN), K(win::VK_RETURN), T(u"2"), K(win::VK_RETURN)});
  EXPECT_EQ(out.boxes, std::vector<std::u16string>{});
  EXPECT_EQ(Orders(), Mark() + Record(u"4711", u"Widget", u"5", u"60") + Record(u"4712", u"Gadget", u"2", u"24"));
  // The data file and its upload header, byte by byte.
  ExpectGoldenTree(HostPath("HTOUT"), "app_entry");
  EXPECT_EQ(out.focus, 2001) << "LOOP";
  // Fields with an INIT definition start empty again; the others keep their last value.
  EXPECT_EQ(out.values.at(2001), u"4712");
  EXPECT_EQ(out.values.at(2003), u"");
  EXPECT_EQ(out.texts.at(2004), u"24");
  const auto journal = kiv::termsys::Journal();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), kiv::termsys::JournalEntry{"SysPlayBuzzer", {4, 3800, 75}}), 2)
      << "one signal per committed entry";
}

// A field with auto-advance that is filled to its limit moves on as if Enter was pressed in it.
TEST_F(AppDlg, AFullAutoAdvanceFieldMovesOnAsEnter) {
  std::u16string app(kApp);
  const std::u16string code = u"01=2001,70,42,80,26,0,0,0,6,0,1,Code";
  app.replace(app.find(code), code.size(), u"01=2001,70,42,80,26,0,0,0,4,1,1,Code");
  struct Case {
    const char* name;
    std::u16string typed;
    int focus;
    std::u16string itemName;  // 2002, filled by the code's lookup
  };
  for (const Case& c : {Case{"not full: stays", u"471", 2001, u""},
                        Case{"full: looked up, on", u"4711", 2002, u"Widget"}}) {
    SCOPED_TRACE(c.name);
    WriteIni("App.ini", app);
    const Outcome out = Run({T(c.typed)});
    ASSERT_TRUE(out.open);
    EXPECT_EQ(out.focus, c.focus);
    EXPECT_EQ(out.values.count(2002) ? out.values.at(2002) : u"(none)", c.itemName);
    EXPECT_EQ(out.boxes, std::vector<std::u16string>{});
  }
}

// The entry sound plays while its file is there; once it is gone the buzzer sounds instead.
// The record count follows every committed entry, also one another program added between them.
TEST_F(AppDlg, TheEntrySoundPlaysWhileItsFileExistsAndTheCountFollowsTheEntries) {
  WriteIni("App.ini", std::u16string(kApp) + u"[ENTRY]\r\nSOUND=Kiv.wav\r\nHELZ=2000\r\nTIME=50\r\n");
  MakeFile("device/KIV/BIN/BMP/Kiv.wav", "RIFF");
  kiv::sound::Forget();
  std::vector<std::uint32_t> counts;
  auto count = [&](win::HWND screen) {
    counts.push_back(dynamic_cast<CKivAppDlg*>(kiv::ui::CWnd::FromHandle(screen))->EntryCount());
  };
  const Outcome out = Run({T(u"4711"), K(win::VK_RETURN), K(win::VK_RETURN), T(u"5"), K(win::VK_RETURN), C(count),
                           C([&](win::HWND) { std::filesystem::remove(HostPath("BIN/BMP/Kiv.wav")); }),
                           C([&](win::HWND) {
                             std::ofstream(HostPath("HTOUT/Orders.txt"), std::ios::binary | std::ios::app)
                                 << Record(u"9", u"x", u"1", u"");
                           }),
                           T(u"4712"), K(win::VK_RETURN), K(win::VK_RETURN), T(u"2"), K(win::VK_RETURN), C(count)});
  EXPECT_EQ(out.boxes, std::vector<std::u16string>{});
  EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 3}));
  const std::vector<kiv::sound::Played> played = kiv::sound::PlayedSounds();
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].path, u"\\KIV\\BIN\\BMP\\Kiv.wav");
  EXPECT_EQ(played[0].flags, win::SND_ASYNC);
  const auto journal = kiv::termsys::Journal();
  EXPECT_EQ(std::count(journal.begin(), journal.end(), kiv::termsys::JournalEntry{"SysPlayBuzzer", {4, 2000, 50}}), 1)
      << "the buzzer only for the entry without its sound file";
}

TEST_F(AppDlg, AScanWhileACheckBoxIsOpenWaitsUntilTheEntryIsDone) {
  // F4 commits with an empty quantity: its box opens; a read arrives meanwhile. It must not be
  // taken into the record being committed, but into the field that has the focus afterwards.
  PresentScan("4712", scan_source::kLaser);
  std::vector<std::u16string> boxes;
  Outcome second;
  {
    AppScreen screen;
    int step = 0;
    kiv::messages::SetIdleHook([&] {
      const win::HWND active = kiv::keys::ActiveWindow();
      if (screen.m_hWnd == 0) return false;
      if (active != 0 && active != screen.m_hWnd) {
        if (boxes.empty()) {
          boxes.push_back(kiv::ui::CWnd::FromHandle(win::GetDlgItem(active, static_cast<int>(kMsgBoxTextId)))->GetWindowText());
          win::PostMessage(screen.m_hWnd, WM_LZR_SCANNING, 1, scan_source::kLaser);
          return true;
        }
        kiv::keys::PressKey(win::VK_F1);
        return true;
      }
      switch (step++) {
        case 0: kiv::keys::TypeText(u"4711"); return true;
        case 1: kiv::keys::PressKey(win::VK_RETURN); return true;
        case 2: kiv::keys::PressKey(win::VK_F4); return true;
        default: break;
      }
      second.focus = FocusId();
      screen.GetRealText(2003, second.values[2003]);
      screen.GetRealText(2001, second.values[2001]);
      screen.EndDialog(0);
      win::PostMessage(screen.m_hWnd, win::WM_NULL, 0, 0);
      return false;
    });
    screen.DoModal();
    kiv::messages::SetIdleHook({});
  }
  EXPECT_EQ(boxes, std::vector<std::u16string>{u"Enter a value"});
  EXPECT_EQ(second.focus, 2003);
  EXPECT_EQ(second.values[2001], u"4711") << "the record on screen is unchanged";
  EXPECT_EQ(second.values[2003], u"4712") << "the read went to the field focused after the entry";
  EXPECT_EQ(Orders(), "");
}

TEST_F(AppDlg, AFailedOutputKeepsTheEntryAndWritesNothingTwice) {
  // A second output that cannot reach its server: the first has written the record.
  std::u16string app(kApp);
  app.replace(app.find(u"[OUTPUT]\r\n01=OUTPUT_01\r\n"), 22, u"[OUTPUT]\r\n01=OUTPUT_01\r\n02=OUTPUT_02\r\n");
  app += u"[OUTPUT_02]\r\nREALTIME=1\r\nMODE=INSERT\r\nIP=127.0.0.1\r\nPORT=1\r\nCMD=ODBC_EXEC2_W\r\n"
         u"ARG1=DSN=x\r\nARG2=\r\nARG3=INSERT INTO T VALUES('%s')\r\nDATA=$2001\r\n";
  WriteIni("App.ini", app);
  const Outcome out = Run({T(u"4711"), K(win::VK_RETURN), K(win::VK_RETURN), T(u"5"), K(win::VK_RETURN), K(win::VK_F4)});
  ASSERT_EQ(out.boxes.size(), 2u) << "one box per failed commit";
  EXPECT_EQ(out.values.at(2001), u"4711") << "the entry stays on screen";
  EXPECT_EQ(out.values.at(2003), u"5");
  EXPECT_EQ(out.focus, 2001) << "LOOP after a failed output";
  EXPECT_EQ(Orders(), Mark() + Record(u"4711", u"Widget", u"5", u"60")) << "written once";
}

// Every value of an entry is stored where it belongs, once, or the entry is refused with a box
// that names why: a data file moved away between two entries, definition lines too long to be
// read (of an exec definition, a list, a lookup, a check, an output), an upload header that
// fails three times, a table whose widths do not fit its fields, a field name the table lacks.
TEST_F(AppDlg, EveryValueIsStoredOnceInItsFileOrTheEntryIsRefused) {
  const std::u16string blanks(1100, u' ');
  const auto longer = [&](std::u16string line) {
    return [line, &blanks](std::u16string& app) { app.replace(app.find(line), line.size(), line + blanks); };
  };
  const std::vector<Act> entry{T(u"4711"), K(win::VK_RETURN), K(win::VK_RETURN), T(u"5"), K(win::VK_RETURN)};
  const std::string one = Mark() + Record(u"4711", u"Widget", u"5", u"60");
  const std::u16string tooLong = u"Line too long:\r\n";
  struct Case {
    const char* name;
    std::function<void(std::u16string& app)> change;
    std::vector<Act> then;          // after the entry
    std::vector<std::u16string> boxes;
    std::string orders;             // the data file afterwards
    std::string elsewhere = "";     // sent.txt afterwards
    const char16_t* definitions = kDefinitions;
    bool headerBlocked = false;     // a folder where the upload header goes
  };
  const std::vector<Case> cases{
      {"the data file moved away between two entries", {},
       {C([&](win::HWND) { std::filesystem::rename(HostPath("HTOUT/Orders.txt"), HostPath("HTOUT/sent.txt")); }),
        T(u"4712"), K(win::VK_RETURN), K(win::VK_RETURN), T(u"2"), K(win::VK_RETURN)},
       {}, Mark() + Record(u"4712", u"Gadget", u"2", u"24"), one},
      {"exec set too long", longer(u"set=Total=0"), {K(win::VK_F4)},
       {tooLong + u"[2003.exec.enter] set", tooLong + u"[2003.exec.enter] set"}, ""},
      {"exec arg too long", longer(u"arg=Qty"), {K(win::VK_F4)},
       {tooLong + u"[2003.exec.enter] arg", tooLong + u"[2003.exec.enter] arg"}, ""},
      {"exec entry too long", longer(u"01=2003.exec.enter"), {}, {tooLong + u"[exec] 01"}, ""},
      {"field name too long", longer(u"04=Total,2004,"), {}, {tooLong + u"[FIELD] 04"}, ""},
      // Each Enter in the code stays there; the entry's own check of the empty quantity comes first.
      {"lookup SET too long", longer(u"SET=2002=1"), {K(win::VK_F4)},
       {tooLong + u"[LOOKUP_2001] SET", tooLong + u"[LOOKUP_2001] SET", tooLong + u"[LOOKUP_2001] SET",
        u"Enter a value"},
       ""},
      {"check EMPTY too long", longer(u"EMPTY=1"), {K(win::VK_F4)},
       {tooLong + u"[CHECK_2003] EMPTY", tooLong + u"[CHECK_2003] EMPTY"}, ""},
      {"output DATA too long", longer(u"DATA=$2001,$2002,$2003,$2004"), {}, {tooLong + u"[OUTPUT_01] DATA"}, ""},
      {"output entry too long", longer(u"01=OUTPUT_01"), {}, {tooLong + u"[OUTPUT] 01"}, ""},
      {"the header fails three times, then goes", {},
       {K(win::VK_F4), K(win::VK_F4), C([&](win::HWND) { std::filesystem::remove(HostPath("HTOUT/Orders.hdr")); }),
        K(win::VK_F4)},
       {u"No header", u"No header", u"No header"}, one, "", kDefinitions, true},
      {"fewer widths than fields", {}, {}, {u"Widths unusable"}, "", "",
       u"[Orders]\r\nFIELD=CODE,NAME,QTY,TOTAL\r\nFIELDLEN=6,10,3\r\n"},
      {"a field name the table lacks",
       [](std::u16string& app) { app.replace(app.find(u"SETFIELD=CODE,NAME"), 18, u"SETFIELD=CODE,NAM"); }, {},
       {u"No such field"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(HostPath("HTOUT"));
    MakeDir("device/KIV/HTOUT");
    if (c.headerBlocked) MakeDir("device/KIV/HTOUT/Orders.hdr");
    std::u16string app(kApp);
    if (c.change) c.change(app);
    WriteIni("App.ini", app);
    WriteIni("_DBDef.ini", c.definitions);
    std::vector<Act> acts = entry;
    acts.insert(acts.end(), c.then.begin(), c.then.end());
    ::testing::internal::CaptureStderr();
    const Outcome out = Run(acts);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(out.open);
    EXPECT_EQ(out.boxes, c.boxes);
    if (!c.boxes.empty()) {
      EXPECT_FALSE(log.empty()) << "refused without a log line";
    }
    EXPECT_EQ(Orders(), c.orders);
    EXPECT_EQ(Content("device/KIV/HTOUT/sent.txt"), c.elsewhere);
  }
}

TEST_F(AppDlg, TheRecordBrowsersEndCountsTheRecordsAgain) {
  // Total shows $ENTRYCOUNT; the record browser (started by function key 7, here absent) changes
  // the data file while the screen has closed its outputs, and posts its end.
  std::u16string app(kApp);
  app.replace(app.find(u"02=2003,,\r\n"), 11, u"02=2003,,\r\n03=2004,$ENTRYCOUNT,$ENTRYCOUNT\r\n");
  WriteIni("App.ini", app);
  const std::string two = Mark() + Record(u"1", u"a", u"1", u"") + Record(u"2", u"b", u"2", u"");
  const Outcome out = Run({C([](win::HWND screen) { win::PostMessage(screen, CKivAppDlg::FnMessage(), 8, 0); }),
                           C([](win::HWND screen) { win::PostMessage(screen, CKivAppDlg::FnMessage(), 7, 0); }),
                           C([&](win::HWND) { WriteBytes("HTOUT/Orders.txt", two); }),
                           C([](win::HWND screen) { win::PostMessage(screen, CKivAppDlg::SeekEndMessage(), 0, 0); })});
  ASSERT_TRUE(out.open);
  EXPECT_EQ(out.values.count(2004) ? out.values.at(2004) : u"(none)", u"2");
  EXPECT_EQ(out.texts.at(2004), u"2");
  EXPECT_EQ(out.focus, 2001) << "the focus stays where it was";
}

// From function key 7 until the record browser's end message the outputs are closed: keys and
// reads go nowhere. When the browser cannot be started the screen takes its files back at once.
TEST_F(AppDlg, WhileTheRecordBrowserRunsTheScreenTakesNoEntry) {
  struct Case {
    const char* name;
    bool browserThere;
    std::u16string code;  // Code after typing 1 (before the end message) and 2 (after it)
  };
  const Case cases[] = {{"browser started", true, u"2"}, {"browser missing", false, u"12"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path browser = HostPath("BIN/KivSeek");
    std::filesystem::remove(browser);
    if (c.browserThere) {
      std::ofstream(browser) << "#!/bin/sh\nexit 0\n";
      std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    }
    std::vector<Act> acts{C([](win::HWND screen) { win::PostMessage(screen, CKivAppDlg::FnMessage(), 7, 0); }),
                          T(u"1")};
    if (c.browserThere) acts.insert(acts.end(), {S(u"4711"), K(win::VK_F4)});  // dropped as well
    acts.insert(acts.end(),
                {C([](win::HWND screen) { win::PostMessage(screen, CKivAppDlg::SeekEndMessage(), 0, 0); }), T(u"2")});
    const Outcome out = Run(acts);
    ASSERT_TRUE(out.open);
    EXPECT_EQ(out.texts.at(2001), c.code);
    EXPECT_EQ(Orders(), "") << "nothing was committed";
  }
}

TEST_F(AppDlg, F1PostsExitAndTheScreenCloses) {
  const Outcome out = Run({K(win::VK_F1), T(u"4711")});
  EXPECT_FALSE(out.open) << "the screen ended before the rest of the acts";
}

// Closing copies the data files to the flash backup under the wait cursor, which stays while a
// failed copy is reported and goes when the screen ends.
TEST_F(AppDlg, TheFlashCopyRunsUnderTheWaitCursor) {
  const Outcome out = Run({T(u"4711"), K(win::VK_RETURN), K(win::VK_RETURN), T(u"5"), K(win::VK_RETURN),
                           // The backup's copy cannot be written: a folder stands in its place.
                           C([&](win::HWND) { MakeDir("device/FlashDisk/KIVML/HTOUT/Orders.txt"); }), K(win::VK_F1)});
  EXPECT_FALSE(out.open);
  EXPECT_EQ(out.boxes, std::vector<std::u16string>{u"Message Not Found[11073]"});
  EXPECT_EQ(out.cursors, std::vector<win::HCURSOR>{win::IDC_WAIT});
  EXPECT_EQ(win::GetCursor(), win::IDC_ARROW);
}

}  // namespace
}  // namespace kiv::app::testing
