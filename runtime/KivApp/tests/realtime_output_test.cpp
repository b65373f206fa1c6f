// Real-time outputs and the time query against a scripted stand-in of the data server's port.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_names.h"
#include "fake_screen.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_net.h"
#include "kivapp/kiv_output.h"
#include "loopback_server.h"
#include "output_support.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

using testing::LoopbackServer;

class RealtimeOutputTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n11005=no connection\r\n11006=not sent\r\n11007=no reply\r\n"
                               u"11075=a value holds a TAB\r\n");
    screen_.Set(2001, u"x");
    screen_.Set(2002, u"y");
  }

  // One real-time output with these keys (CMD, ARG1 to ARG4, DATA lines) talking to port.
  CKivOutputMan& Read(int port, std::u16string_view keys) {
    WriteUtf16("INI/app.ini", kiv::text::Format(u"[OUTPUT]\r\n01=OUTPUT_01\r\n\r\n[OUTPUT_01]\r\nREALTIME=1\r\n"
                                                u"MODE=INSERT\r\nFILENAME=never.txt\r\nIP=127.0.0.1\r\nPORT=%d\r\n",
                                                port) +
                                  std::u16string(keys));
    outputs_ = testing::ReadOutputs(u"\\KIV\\INI\\app.ini", &screen_);
    return *outputs_;
  }

  testing::FakeScreen screen_;
  std::unique_ptr<CKivOutputMan> outputs_;
};

struct RequestCase {
  const char* name;
  std::u16string keys;
  std::string request;  // as the server reads it, without the terminator
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << c.name; }

class RealtimeRequestTest : public RealtimeOutputTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RealtimeRequestTest, TheServerReadsExactlyThis) {
  LoopbackServer server;
  server.Serve({{std::string(2, '\0')}});
  CKivOutputMan& outputs = Read(server.Port(), GetParam().keys);
  std::u16string message;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(outputs.Output(message), 1) << testing::CaseText(message);
  ::testing::internal::GetCapturedStderr();
  server.Join();
  EXPECT_EQ(server.Request(), GetParam().request);
  EXPECT_FALSE(std::filesystem::exists(HostPath("HTOUT/never.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, RealtimeRequestTest,
    ::testing::Values(
        RequestCase{"exec_sends_two_arguments",
                    u"CMD=ODBC_EXEC_W\r\nARG1=a\r\nARG2=b\r\nARG3=c\r\nARG4=d\r\nDATA=$2001,$2002\r\n",
                    LoopbackServer::Wide("ODBC_EXEC_W\ta\tb\tx\ty")},
        RequestCase{"exec2_sends_three", u"CMD=ODBC_EXEC2_W\r\nARG1=a\r\nARG2=b\r\nARG3=c\r\nARG4=d\r\nDATA=$2001\r\n",
                    LoopbackServer::Wide("ODBC_EXEC2_W\ta\tb\tc\tx")},
        RequestCase{"select_exec_sends_four",
                    u"CMD=ODBC_SELECT_EXEC_W\r\nARG1=a\r\nARG2=b\r\nARG3=c\r\nARG4=d\r\nDATA=$2002\r\n",
                    LoopbackServer::Wide("ODBC_SELECT_EXEC_W\ta\tb\tc\td\ty")},
        RequestCase{"another_command_sends_the_values", u"CMD=FILE_APPEND\r\nARG1=a\r\nDATA=$2001,lit\r\n",
                    LoopbackServer::Wide("FILE_APPEND\tx\tlit")},
        RequestCase{"no_values_end_with_a_tab", u"CMD=ODBC_EXEC_W\r\nARG1=a\r\nARG2=b\r\nDATA=\r\n",
                    LoopbackServer::Wide("ODBC_EXEC_W\ta\tb\t")},
        RequestCase{"a_whole_table_delete_is_not_sent_first",
                    u"CMD=ODBC_EXEC2_W\r\nARG1=a\r\nARG2=DELETE FROM [Orders$];\r\nARG3=INSERT\r\nDATA=$2001\r\n",
                    LoopbackServer::Wide("ODBC_EXEC2_W\ta\t\tINSERT\tx")},
        RequestCase{"a_delete_with_a_condition_is",
                    u"CMD=ODBC_EXEC2_W\r\nARG1=a\r\nARG2=DELETE FROM [Orders$] WHERE CODE='1';\r\nARG3=INSERT\r\n"
                    u"DATA=$2001\r\n",
                    LoopbackServer::Wide("ODBC_EXEC2_W\ta\tDELETE FROM [Orders$] WHERE CODE='1';\tINSERT\tx")}));

TEST_F(RealtimeOutputTest, WhatFailsTheEntry) {
  struct Case {
    const char* name;
    std::vector<LoopbackServer::Chunk> reply;
    std::u16string message;
  };
  const std::vector<Case> cases{
      {"an error text", {{LoopbackServer::Wide("table is locked") + std::string(2, '\0')}}, u"table is locked"},
      {"a close without reply", {}, u"no reply"},
      {"a reply cut before its end", {{LoopbackServer::Wide("half")}}, u"no reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server;
    server.Serve(c.reply);
    CKivOutputMan& outputs = Read(server.Port(), u"CMD=ODBC_EXEC_W\r\nARG1=a\r\nARG2=b\r\nDATA=$2001\r\n");
    std::u16string message;
    EXPECT_EQ(outputs.Output(message), 0);
    EXPECT_EQ(message, c.message);
    server.Join();
  }
}

TEST_F(RealtimeOutputTest, RefusedRequestsNeverReachTheServer) {
  LoopbackServer server;  // listening; a connection would wait in its queue
  std::u16string message;
  screen_.Set(2001, u"a\tb");
  EXPECT_EQ(Read(server.Port(), u"CMD=ODBC_EXEC_W\r\nARG1=a\r\nARG2=b\r\nDATA=$2001\r\n").Output(message), 0);
  EXPECT_EQ(message, u"a value holds a TAB");
  screen_.Set(2001, std::u16string(4096, u'v'));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Read(server.Port(), u"CMD=ODBC_EXEC_W\r\nARG1=a\r\nARG2=b\r\nDATA=$2001\r\n").Output(message), 0);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(message, u"not sent");
  EXPECT_FALSE(server.ConnectionPending());
}

TEST_F(RealtimeOutputTest, AStoppedServerGivesTheConnectCode) {
  int port = 0;
  {
    LoopbackServer gone;
    port = gone.Port();
  }
  std::u16string message;
  EXPECT_EQ(Read(port, u"CMD=ODBC_EXEC_W\r\nARG1=a\r\nARG2=b\r\nDATA=$2001\r\n").Output(message), 0);
  EXPECT_EQ(message, u"no connection");
}

TEST_F(RealtimeOutputTest, NoReplyWithinTheTimeOut) {
  kiv::clock::UseScaled(100);  // the 30 s of a real entry pass in 0.3 s
  LoopbackServer server;
  server.Serve({}, LoopbackServer::Ending::WaitForClientClose);
  CKivOutputMan& outputs = Read(server.Port(), u"CMD=ODBC_EXEC_W\r\nARG1=a\r\nARG2=b\r\nDATA=$2001\r\n");
  outputs.SetRealtimeTimeouts({});
  std::u16string message;
  EXPECT_EQ(outputs.Output(message), 0);
  EXPECT_EQ(message, u"no reply");
  server.Join();
}

class TimeQueryTest : public testing::TerminalTest {
 protected:
  CKivNetMan Manager(int port) {
    WriteUtf16("INI/menu.ini", kiv::text::Format(u"[NET]\r\nHOST=127.0.0.1\r\nPORT=%d\r\nPCOUTDIR=C:\\out\r\n", port));
    CKivIni ini;
    EXPECT_EQ(ini.Open(u"\\KIV\\INI\\menu.ini"), 1);
    CKivNetMan net;
    net.ReadSpec(ini, u"NET");
    net.SetRealtimeTimeouts({2000, 2000});
    return net;
  }
};

TEST_F(TimeQueryTest, SixteenBytesAreThePcsTime) {
  LoopbackServer server;
  const std::string reply("\xE8\x07\x03\x00\x05\x00\x01\x00\x0A\x00\x05\x00\x09\x00\x2A\x00", 16);
  server.Serve({{reply.substr(0, 5)}, {reply.substr(5), 20}});
  const CKivNetMan net = Manager(server.Port());
  EXPECT_EQ(net.PcOutputFolder(), u"C:\\out");
  win::SYSTEMTIME time{};
  EXPECT_EQ(net.GetLocalTime(&time), 1);
  server.Join();
  EXPECT_EQ(server.Request(), LoopbackServer::Wide("TIME_GET"));  // ended by a 16-bit zero
  EXPECT_EQ(time.wYear, 2024);
  EXPECT_EQ(time.wMonth, 3);
  EXPECT_EQ(time.wDayOfWeek, 5);
  EXPECT_EQ(time.wDay, 1);
  EXPECT_EQ(time.wHour, 10);
  EXPECT_EQ(time.wSecond, 9);
  EXPECT_EQ(time.wMilliseconds, 42);
}

TEST_F(TimeQueryTest, LessThanSixteenBytesIsNoTime) {
  LoopbackServer server;
  server.Serve({{std::string(15, '\x01')}});
  win::SYSTEMTIME time{};
  EXPECT_EQ(Manager(server.Port()).GetLocalTime(&time), 0);
  EXPECT_EQ(time.wYear, 0);
  server.Join();
}

}  // namespace
}  // namespace kiv::app
