// The record browser on an application's collected records: the list, deleting and correcting a
// record, with the boxes answered by keys; the record file and its header after each action, the
// master file that must not change, and the start and end of the program.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "screen_test_support.h"
#include "kivapp/kiv_htsql.h"
#include "kivapp/screens/kiv_app_dlg.h"
#include "kivapp/screens/kiv_msg_box.h"
#include "kivseek/kiv_correct_dlg.h"
#include "kivseek/kiv_seek_app.h"
#include "kivseek/kiv_seek_dlg.h"
#include "loopback_server.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "platform/controls/edit.h"
#include "platform/controls/listview.h"
#include "platform/controls/message_box.h"
#include "platform/windows/keys.h"
#include "platform/windows/windows.h"

namespace kiv::seek {
namespace {

namespace fs = std::filesystem;

// Orders: CODE is the key (WHERE), QTY is corrected; the second output keeps the item names of
// the master file up to date by key; _STAMP is the generator's hidden last field.
constexpr char16_t kApp[] =
    u"[DIALOG]\r\nRECT=0,0,240,300\r\n"
    u"[IMGLABEL]\r\n01=1000,0,0,240,24,0,0,0,C,Orders\r\n"
    u"[IMGBTN]\r\n01=1011,0,276,60,24,0,0,0,C,Exit\r\n02=1012,60,276,60,24,0,0,0,CD,Prev\r\n"
    u"03=1013,120,276,60,24,0,0,0,CD,Next\r\n04=1014,180,276,60,24,0,0,0,C,Entry\r\n"
    u"[EDIT]\r\n01=2001,70,42,80,26,0,0,0,6,0,1,Code\r\n02=2002,70,74,80,26,0,0,0,10,0,1,Name\r\n"
    u"03=2003,70,106,80,26,0,0,0,3,0,1,Qty\r\n"
    u"[FOCUS]\r\n01=2001\r\n02=2002\r\n03=2003\r\nSTART=2001\r\nLOOP=2001\r\nLASTENTRY=1\r\nEXIT=1011\r\n"
    u"PREV=1012\r\nNEXT=1013\r\nENTRY=1014\r\n"
    u"[OUTPUT]\r\n01=OUTPUT_01\r\n02=OUTPUT_02\r\n\r\n"
    u"[OUTPUT_01]\r\nREALTIME=0\r\nMODE=INSERT\r\nFILENAME=Orders.txt\r\nFIELDDEF=Orders\r\n"
    u"SETFIELD=CODE,NAME,QTY,_STAMP\r\nWHERE=CODE=$2001\r\nCMD=ODBC_EXEC2_W\r\nARG1=DSN=shop\r\nARG2=\r\nARG3=x\r\n"
    u"DATA=$2001,$2002,$2003,S\r\n"
    u"[OUTPUT_02]\r\nREALTIME=0\r\nMODE=UPDATE\r\nFILENAME=..\\MT\\Items.txt\r\nFIELDDEF=Items\r\n"
    u"SETFIELD=CODE,NAME\r\nWHERE=CODE=$2001\r\nDATA=$2001,$2002\r\n"
    u"[FIELD]\r\n01=Code,2001,\r\n02=Name,2002,\r\n03=Qty,2003,\r\n";

constexpr char16_t kDefinitions[] =
    u"[Orders]\r\nFIELD=CODE,NAME,QTY,_STAMP\r\nFIELDLEN=6,10,3,1\r\nFIELDLENA=6,10,3,1\r\nTYPE=LINEAR\r\n"
    u"[Items]\r\nFIELD=CODE,NAME\r\nFIELDLEN=6,10\r\nFIELDLENA=6,10\r\nTYPE=LINEAR\r\n";

constexpr char16_t kMessages[] =
    u"[MESSAGE]\r\n14001=Correct the record\r\n14002=Delete the record?\r\n14003=No record selected\r\n";

constexpr char16_t kBoxLayout[] =
    u"[DIALOG]\r\nRECT=10,80,220,140\r\n[LABEL]\r\n01=1025,10,10,200,80,0,0,0,C,\r\n"
    u"[IMGBTN]\r\n01=1,20,100,80,24,0,0,0,C,Yes\r\n02=2,120,100,80,24,0,0,0,C,No\r\n"
    u"[FOCUS]\r\n01=1\r\n02=2\r\nSTART=1\r\n";

fs::path SourceDir() {
  const char* dir = std::getenv("KIV_SOURCE_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path(KIV_SOURCE_DIR_DEFAULT);
}

// One thing done to the browser or the correction dialog in front while it waits.
using Act = std::function<void()>;
Act Key(win::UINT key) {
  return [key] { kiv::keys::PressKey(key); };
}

struct Outcome {
  bool opened = false;
  std::vector<std::u16string> boxes;
  std::vector<std::vector<std::u16string>> rows;  // what the list showed at the end
  int selected = -1;
  bool entryEnabled = true;
};

class KivSeekTest : public kiv::app::testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    kiv::clock::UseVirtual(true);
    kiv::controls::UseMessageBoxWindows(true);
    WriteIni("App.ini", kApp);
    WriteIni("_DBDef.ini", kDefinitions);
    WriteIni("_Msg.ini", kMessages);
    for (const char* box : {"_ErrBox.ini", "_QstBox.ini", "_InfoBox.ini"}) WriteIni(box, kBoxLayout);
    std::ifstream layout(SourceDir() / "examples/system/GENEMAN/9/en/INI/_Seek.ini", std::ios::binary);
    WriteBytes("INI/_Seek.ini", std::string(std::istreambuf_iterator<char>(layout), {}));
    fs::copy(SourceDir() / "examples/system/GENEMAN/9/en/BMP", root_ / "device/KIV/BMP");
    MakeDir("device/KIV/HTOUT");
    WriteUtf16("MT/Items.txt", u"4711  \tWidget    \r\n4712  \tGadget    \r\n4713  \tBolt      \r\n");
  }
  void TearDown() override {
    kiv::controls::UseMessageBoxWindows(false);
    kiv::clock::UseReal();
    ScreenTest::TearDown();
  }

  void AddRecords(std::initializer_list<const char16_t*> values) {
    kiv::app::CKivHTSQL store;
    store.Connect(u"\\KIV\\INI\\_DBDef.ini");
    for (const char16_t* value : values) {
      ASSERT_EQ(store.Insert(u"Orders", u"\\KIV\\HTOUT\\Orders.txt", u"CODE,NAME,QTY,_STAMP", value), 0);
    }
  }

  // Runs the browser; each act when the window in front waits. A box is noted and answered with
  // the next answer (F1, No, when none is left).
  Outcome Browse(const std::u16string& app, std::vector<Act> acts, std::vector<win::UINT> answers = {}) {
    Outcome out;
    CKivSeekDlg browser(app);
    std::size_t next = 0;
    std::size_t answered = 0;
    bool ended = false;
    kiv::messages::SetIdleHook([&] {
      const win::HWND active = kiv::keys::ActiveWindow();
      const win::HWND box = active != 0 ? win::GetDlgItem(active, static_cast<int>(kiv::app::kMsgBoxTextId)) : 0;
      if (box != 0) {
        out.boxes.push_back(kiv::ui::CWnd::FromHandle(box)->GetWindowText());
        kiv::keys::PressKey(answered < answers.size() ? answers[answered++] : win::VK_F1);
        return true;
      }
      if (active != 0 && active != browser.m_hWnd && kiv::ui::CWnd::FromHandle(active)->GetWindowText() != kCorrectDlgTitle) {
        // A system box (a file the program could not open): noted by its caption, answered.
        out.boxes.push_back(u"system: " + kiv::ui::CWnd::FromHandle(active)->GetWindowText());
        kiv::keys::PressKey(win::VK_RETURN);
        return true;
      }
      if (browser.m_hWnd == 0 || ended) return false;
      if (next < acts.size()) {
        acts[next++]();
        return true;
      }
      out.opened = true;
      if (kiv::app::CKivListCtrl* list = browser.List()) {
        for (int row = 0; row < list->GetItemCount(); ++row) {
          std::vector<std::u16string> cells;
          for (int column = 0; column < list->GetHeaderCtrl()->GetItemCount(); ++column) {
            cells.push_back(list->GetItemText(row, column));
          }
          out.rows.push_back(cells);
        }
        out.selected = list->GetNextItem(-1, win::LVNI_SELECTED);
      }
      if (kiv::ui::CWnd* entry = browser.GetDlgItem(1014)) out.entryEnabled = entry->IsWindowEnabled();
      ended = true;
      browser.EndDialog(0);
      win::PostMessage(browser.m_hWnd, win::WM_NULL, 0, 0);
      return false;
    });
    browser.DoModal();
    kiv::messages::SetIdleHook({});
    return out;
  }

  // The record file and its header beside the golden pair of that name.
  void ExpectGolden(const std::string& name) {
    const fs::path golden = SourceDir() / "device-shell/KivSeek/tests/golden" / name;
    for (const char* file : {"Orders.txt", "Orders.hdr"}) {
      const std::string now = Content(fs::path("device/KIV/HTOUT") / file);
      if (const char* write = std::getenv("KIV_WRITE_GOLDEN")) {
        fs::create_directories(fs::path(write) / name);
        std::ofstream(fs::path(write) / name / file, std::ios::binary) << now;
        continue;
      }
      std::ifstream in(golden / file, std::ios::binary);
      EXPECT_EQ(now, std::string(std::istreambuf_iterator<char>(in), {})) << name << "/" << file;
    }
  }

  std::string Master() { return Content("device/KIV/MT/Items.txt"); }
};

TEST_F(KivSeekTest, ListsTheRecordsWithoutHiddenFieldsAndSelectsTheLast) {
  AddRecords({u"4711\tWidget\t2\tS", u"4712\tGadget\t15\tS", u"4713\tBolt\t7\tS"});
  const Outcome out = Browse(u"App.ini", {});
  ASSERT_TRUE(out.opened);
  const std::vector<std::vector<std::u16string>> expected{
      {u"1", u"4711", u"Widget", u"2"}, {u"2", u"4712", u"Gadget", u"15"}, {u"3", u"4713", u"Bolt", u"7"}};
  EXPECT_EQ(out.rows, expected);
  EXPECT_EQ(out.selected, 2);
  EXPECT_TRUE(out.entryEnabled);
  EXPECT_TRUE(out.boxes.empty());
}

TEST_F(KivSeekTest, DeletesTheSelectedRecordAfterItsQuestionAndLeavesTheMasterAlone) {
  AddRecords({u"4711\tWidget\t2\tS", u"4712\tGadget\t15\tS", u"4713\tBolt\t7\tS"});
  const std::string master = Master();
  // No to the question: nothing changes.
  Outcome out = Browse(u"App.ini", {Key(win::VK_UP), Key(win::VK_DELETE)}, {win::VK_F1});
  EXPECT_EQ(out.boxes, std::vector<std::u16string>{u"Delete the record?"});
  EXPECT_EQ(out.rows.size(), 3u);
  // Yes: the middle record goes; the new last row is selected when none is.
  out = Browse(u"App.ini", {Key(win::VK_UP), Key(win::VK_DELETE)}, {win::VK_F4});
  EXPECT_EQ(out.boxes, std::vector<std::u16string>{u"Delete the record?"});
  const std::vector<std::vector<std::u16string>> expected{{u"1", u"4711", u"Widget", u"2"},
                                                          {u"2", u"4713", u"Bolt", u"7"}};
  EXPECT_EQ(out.rows, expected);
  EXPECT_EQ(out.selected, 1);
  ExpectGolden("delete_middle");
  EXPECT_EQ(Master(), master);
}

// The application with its second output sent to the data server at port instead of the master
// file: the server gets code and quantity.
std::u16string RealTimeApp(int port) {
  std::u16string app(kApp);
  const std::size_t from = app.find(u"[OUTPUT_02]");
  const std::size_t to = app.find(u"[FIELD]");
  return app.replace(from, to - from,
                     kiv::text::Format(u"[OUTPUT_02]\r\nREALTIME=1\r\nIP=127.0.0.1\r\nPORT=%d\r\nMODE=INSERT\r\n"
                                       u"FILENAME=Live.txt\r\nCMD=ODBC_EXEC_W\r\nARG1=DSN=shop\r\nARG2=INSERT\r\n"
                                       u"DATA=$2001,$2003\r\n",
                                       port));
}

// A delete changes the record file by its row and sends nothing: the server would only get an
// insert of empty values. Deleting the only record of an insert-mode file removes the file and
// its header.
TEST_F(KivSeekTest, ADeleteLeavesTheRealTimeOutputAlone) {
  struct Case {
    const char* name;
    std::initializer_list<const char16_t*> records;
    const char* golden;  // nullptr: the file and its header are gone
  };
  const Case cases[] = {
      {"the middle of three", {u"4711\tWidget\t2\tS", u"4712\tGadget\t15\tS", u"4713\tBolt\t7\tS"}, "delete_middle"},
      {"the only record", {u"4711\tWidget\t2\tS"}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    fs::remove(HostPath("HTOUT/Orders.txt"), ignored);
    fs::remove(HostPath("HTOUT/Orders.hdr"), ignored);
    AddRecords(c.records);
    kiv::app::testing::LoopbackServer server;  // listening, never answering: a request would wait
    WriteIni("Live.ini", RealTimeApp(server.Port()));
    const std::vector<Act> acts =
        c.records.size() > 1 ? std::vector<Act>{Key(win::VK_UP), Key(win::VK_DELETE)} : std::vector<Act>{Key(win::VK_DELETE)};
    const Outcome out = Browse(u"Live.ini", acts, {win::VK_F4});
    EXPECT_EQ(out.boxes, std::vector<std::u16string>{u"Delete the record?"});
    EXPECT_EQ(out.rows.size(), c.records.size() - 1);
    EXPECT_FALSE(server.ConnectionPending());
    if (c.golden != nullptr) {
      ExpectGolden(c.golden);
    } else {
      EXPECT_FALSE(fs::exists(HostPath("HTOUT/Orders.txt")));
      EXPECT_FALSE(fs::exists(HostPath("HTOUT/Orders.hdr")));
    }
    EXPECT_FALSE(fs::exists(HostPath("HTOUT/Live.txt")));
  }
}

// A corrected record reaches the server as a new entry with the corrected values.
TEST_F(KivSeekTest, ACorrectionSendsTheRealTimeOutputAnEntry) {
  // The reply is awaited in host time: a virtual clock would run out the wait at once.
  kiv::clock::UseReal();
  AddRecords({u"4711\tWidget\t2\tS", u"4712\tGadget\t15\tS"});
  kiv::app::testing::LoopbackServer server;
  server.Serve({{std::string(2, '\0')}});
  WriteIni("Live.ini", RealTimeApp(server.Port()));
  Browse(u"Live.ini", {Key(win::VK_UP), Key(win::VK_RETURN),
                       [] { win::SetFocus(win::GetDlgItem(win::FindWindow(nullptr, kCorrectDlgTitle), 2003)); },
                       [] { kiv::keys::TypeText(u"9"); }, Key(win::VK_F4)});
  server.Join();
  EXPECT_EQ(server.Request(), kiv::app::testing::LoopbackServer::Wide("ODBC_EXEC_W\tDSN=shop\tINSERT\t4711\t9"));
  ExpectGolden("correct_first");
  EXPECT_FALSE(fs::exists(HostPath("HTOUT/Live.txt")));
}

TEST_F(KivSeekTest, CorrectsARecordInTheApplicationsScreenWithReadOnlyKeys) {
  AddRecords({u"4711\tWidget\t2\tS", u"4712\tGadget\t15\tS"});
  const std::string master = Master();
  bool keyReadOnly = false;
  std::u16string loadedQty;
  const Outcome out = Browse(u"App.ini",
                             {Key(win::VK_UP), Key(win::VK_RETURN),
                              [&] {
                                const win::HWND correct = win::FindWindow(nullptr, kCorrectDlgTitle);
                                ASSERT_NE(correct, 0u);
                                keyReadOnly = (win::GetWindowLong(win::GetDlgItem(correct, 2001), win::GWL_STYLE) &
                                               win::ES_READONLY) != 0;
                                loadedQty = kiv::ui::CWnd::FromHandle(win::GetDlgItem(correct, 2003))->GetWindowText();
                                win::SetFocus(win::GetDlgItem(correct, 2003));
                              },
                              [] { kiv::keys::TypeText(u"9"); }, Key(win::VK_F4)});
  EXPECT_TRUE(keyReadOnly);
  EXPECT_EQ(loadedQty, u"2");
  const std::vector<std::vector<std::u16string>> expected{{u"1", u"4711", u"Widget", u"9"},
                                                          {u"2", u"4712", u"Gadget", u"15"}};
  EXPECT_EQ(out.rows, expected);
  ExpectGolden("correct_first");
  EXPECT_EQ(Master(), master);
}

// F2 and F3 page by the rows the list shows, selecting the top row; a page never runs past the
// first or the last row.
TEST_F(KivSeekTest, PagesMoveByTheVisibleRows) {
  kiv::app::CKivHTSQL store;
  store.Connect(u"\\KIV\\INI\\_DBDef.ini");
  for (int i = 0; i < 40; ++i) {
    const std::u16string values = kiv::text::Utf8ToUtf16(std::to_string(1000 + i)) + u"\tItem\t1\tS";
    ASSERT_EQ(store.Insert(u"Orders", u"\\KIV\\HTOUT\\Orders.txt", u"CODE,NAME,QTY,_STAMP", values.c_str()), 0);
  }
  std::vector<int> tops;
  CKivSeekDlg* seen = nullptr;
  auto noteTop = [&] {
    const win::HWND browser = win::FindWindow(nullptr, kSeekTitle);
    seen = static_cast<CKivSeekDlg*>(kiv::ui::CWnd::FromHandlePermanent(browser));
    tops.push_back(seen->List()->GetTopIndex() * 1000 + seen->List()->GetNextItem(-1, win::LVNI_SELECTED));
  };
  Browse(u"App.ini", {noteTop, Key(win::VK_F2), noteTop, Key(win::VK_F2), noteTop, Key(win::VK_F2), noteTop,
                      Key(win::VK_F3), noteTop});
  ASSERT_EQ(tops.size(), 5u);
  // Tops and selections as top * 1000 + selected row.
  const int last = tops[0] / 1000;
  const int page = last - tops[1] / 1000;
  EXPECT_GT(page, 1);
  EXPECT_GT(last, page);  // three pages or more: the second step up does not reach the top
  EXPECT_LT(last, 2 * page);
  EXPECT_EQ(tops, (std::vector<int>{last * 1000 + 39, (last - page) * 1001, 0, 0, page * 1001}));
}

TEST_F(KivSeekTest, WithoutRecordsDeleteAndCorrectSayNoRowIsSelected) {
  const Outcome out = Browse(u"App.ini", {Key(win::VK_DELETE), Key(win::VK_RETURN)});
  EXPECT_TRUE(out.opened);
  EXPECT_TRUE(out.rows.empty());
  EXPECT_EQ(out.boxes, (std::vector<std::u16string>{u"No record selected", u"No record selected"}));
}

TEST_F(KivSeekTest, ApplicationsItCannotBrowseEndItAtOnce) {
  std::u16string iniFirst(kApp);
  iniFirst.replace(iniFirst.find(u"CMD=ODBC_EXEC2_W"), 16, u"CMD=INI");
  WriteIni("IniFirst.ini", iniFirst);
  struct Case {
    const char16_t* app;
    std::vector<std::u16string> boxes;
  };
  const Case cases[] = {
      {u"IniFirst.ini", {}},
      {u"None.ini", {u"system: IniFile Open Error"}},  // the INI reader's own box
      {u"..\\INI\\App.ini", {}},                  // not a bare name: nothing is opened
      {u"\\KIV\\INI\\App.ini", {}},
      {u"", {}},
  };
  for (const Case& c : cases) {
    const Outcome out = Browse(c.app, {});
    EXPECT_FALSE(out.opened) << kiv::text::Utf16ToUtf8(c.app);
    EXPECT_EQ(out.boxes, c.boxes) << kiv::text::Utf16ToUtf8(c.app);
  }
}

TEST_F(KivSeekTest, RecordsOfADeletingApplicationCannotBeCorrected) {
  std::u16string deleting(kApp);
  deleting.replace(deleting.find(u"MODE=UPDATE"), 11, u"MODE=DELETE");
  WriteIni("Deleting.ini", deleting);
  AddRecords({u"4711\tWidget\t2\tS"});
  EXPECT_FALSE(Browse(u"Deleting.ini", {}).entryEnabled);
  EXPECT_TRUE(Browse(u"App.ini", {}).entryEnabled);
}

// The program: one browser at a time, and the screen told when it ends, also when it could not
// show the records.
TEST_F(KivSeekTest, TheProgramRunsOnceAndTellsTheScreenWhenItEnds) {
  kiv::clock::UseReal();
  const char* binary = std::getenv("KIV_BINARY_DIR");
  const fs::path bin = fs::path(binary != nullptr ? binary : KIV_BINARY_DIR_DEFAULT) / "bin";
  fs::copy_file(bin / "KivSeek", HostPath("BIN/KivSeek"), fs::copy_options::overwrite_existing);
  std::u16string iniFirst(kApp);
  iniFirst.replace(iniFirst.find(u"CMD=ODBC_EXEC2_W"), 16, u"CMD=INI");
  WriteIni("IniFirst.ini", iniFirst);

  int ends = 0;
  kiv::windows::WindowOptions options;
  options.title = kiv::app::kAppDlgTitle;
  options.proc = [&](win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) -> win::LRESULT {
    if (message == SeekEndMessage()) ++ends;
    return win::DefWindowProc(hwnd, message, wParam, lParam);
  };
  const win::HWND screen = kiv::windows::Create(options);
  auto start = [&](const std::string& app) {
    std::vector<std::string> env{"KIV_ROOT=" + root_.string(), "KIV_CLOCK=real", "LD_LIBRARY_PATH=" + bin.string()};
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = HostPath("BIN/KivSeek").string();
    std::string argument = app;
    char* argv[] = {path.data(), argument.data(), nullptr};
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    return pid;
  };
  auto waitFor = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
      win::MSG msg;
      while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&msg);
      win::Sleep(5);
    }
    return done();
  };
  auto exited = [](pid_t pid) {
    int status = -1;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };

  AddRecords({u"4711\tWidget\t2\tS"});
  const pid_t first = start("App.ini");
  win::HWND browser = 0;
  ASSERT_TRUE(waitFor([&] { return (browser = win::FindWindow(nullptr, kSeekTitle)) != 0; }));
  EXPECT_TRUE(exited(start("App.ini"))) << "a second start ends at once";
  EXPECT_EQ(ends, 0);
  win::PostMessage(browser, win::WM_COMMAND, kiv::app::kExitButtonId, 0);
  EXPECT_TRUE(exited(first));
  EXPECT_TRUE(waitFor([&] { return ends == 1; }));

  EXPECT_TRUE(exited(start("IniFirst.ini")));
  EXPECT_TRUE(waitFor([&] { return ends == 2; }));
  win::DestroyWindow(screen);
}

}  // namespace
}  // namespace kiv::seek
