// A terminal's real-time output against the data server: each committed entry becomes a row of
// the book's table at once (read back with sqlite3); with the server stopped the entry fails with
// the connect message and is written once when it is committed again; the time query gives the
// PC's time.
#include <gtest/gtest.h>

#include <string>

#include "fake_screen.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_net.h"
#include "kivapp/kiv_output.h"
#include "kivdb_fixture.h"
#include "output_support.h"
#include "platform/codepage/format.h"

namespace kiv::app {
namespace {

class RealtimeOutput : public testing::KivDbTest {
 protected:
  void SetUp() override {
    KivDbTest::SetUp();
    ASSERT_EQ(Sql("CREATE TABLE Orders (code TEXT, name TEXT, qty TEXT);"), 0);
    const std::u16string book(testing::kBook, testing::kBook + sizeof testing::kBook - 1);
    // As the generator writes a record output whose upload replaces the sheet: its first
    // statement empties the table, which a real-time output must not send.
    WriteUtf16("INI/app.ini",
               kiv::text::Format(u"[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=1\r\nMODE=INSERT\r\n"
                                 u"FILENAME=$SYSINI_INFO_GROUP_001,_,$SYSINI_INFO_TERM_001,_Orders.txt\r\n"
                                 u"FIELDDEF=Orders\r\nSETFIELD=code,name,qty\r\nIP=127.0.0.1\r\nPORT=%d\r\n"
                                 u"CMD=ODBC_EXEC2_W\r\nARG1=%s\r\nARG2=DELETE FROM [Orders$];\r\n"
                                 u"ARG3=INSERT INTO [Orders$] ([code],[name],[qty]) VALUES( '%%s', '%%s', '%%s');\r\n"
                                 u"ARG4=\r\nDATA=$2001,$2002,$2003\r\n",
                                 port_, book.c_str()));
    outputs_ = testing::ReadOutputs(u"\\KIV\\INI\\app.ini", &screen_);
  }

  void Enter(const char16_t* code, const char16_t* name, const char16_t* quantity) {
    screen_.Set(2001, code);
    screen_.Set(2002, name);
    screen_.Set(2003, quantity);
  }

  testing::FakeScreen screen_;
  std::unique_ptr<CKivOutputMan> outputs_;
};

TEST_F(RealtimeOutput, EntriesLandAsRowsAndAStoppedServerKeepsTheEntry) {
  std::u16string message;
  Enter(u"4711", u"Bolt", u"3");
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(outputs_->Output(message), 1);
  Enter(u"O'HARA", u"Widget", u"12");
  ASSERT_EQ(outputs_->Output(message), 1);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Rows("SELECT code, name, qty FROM Orders ORDER BY rowid;"), "4711|Bolt|3\nO'HARA|Widget|12\n");

  StopServer();
  Enter(u"4712", u"Nut", u"7");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(outputs_->Output(message), 0);
  EXPECT_EQ(message, u"no connection");
  StartServer();
  EXPECT_EQ(outputs_->Output(message), 1);  // the same entry, committed again
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Rows("SELECT code FROM Orders ORDER BY rowid;"), "4711\nO'HARA\n4712\n");
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/001_001_Orders.txt")));
}

TEST_F(RealtimeOutput, TheTimeQueryGivesThePcsTime) {
  WriteUtf16("INI/menu.ini", kiv::text::Format(u"[NET]\r\nHOST=127.0.0.1\r\nPORT=%d\r\n", port_));
  CKivIni ini;
  ASSERT_EQ(ini.Open(u"\\KIV\\INI\\menu.ini"), 1);
  CKivNetMan net;
  net.ReadSpec(ini, u"NET");
  win::SYSTEMTIME time{};
  ASSERT_EQ(net.GetLocalTime(&time), 1);
  EXPECT_GE(time.wYear, 2024);
  EXPECT_GE(time.wMonth, 1);
  EXPECT_LE(time.wMonth, 12);
  EXPECT_LE(time.wDayOfWeek, 6);
}

}  // namespace
}  // namespace kiv::app
