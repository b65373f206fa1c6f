#include "kivapp/kiv_lookup.h"

#include <gtest/gtest.h>

#include <string>

#include "case_names.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/lookup_cascade.h"
#include "kivapp/lookup_query.h"
#include "loopback_server.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "platform/text/text.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

using testing::LoopbackServer;

struct QueryCase {
  std::u16string pattern;
  std::u16string key;
  std::optional<std::u16string> expected;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
  *os << testing::CaseText(c.pattern) << " key " << testing::CaseText(c.key);
}

class LookupQueryTest : public ::testing::TestWithParam<QueryCase> {};

TEST_P(LookupQueryTest, KeyGoesInOnlyAsAValue) {
  EXPECT_EQ(FillLookupQuery(GetParam().pattern, GetParam().key), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, LookupQueryTest,
    ::testing::Values(
        QueryCase{u"SELECT * FROM [Items$] WHERE CODE='%s'", u"O'HARA", u"SELECT * FROM [Items$] WHERE CODE='O''HARA'"},
        QueryCase{u"WHERE A='%s' OR B='%s'", u"x' OR '1'='1", u"WHERE A='x'' OR ''1''=''1' OR B='x'' OR ''1''=''1'"},
        QueryCase{u"WHERE N=%s", u"123", u"WHERE N=123"},
        QueryCase{u"WHERE N=%s", u"-4.5", u"WHERE N=-4.5"},
        QueryCase{u"WHERE N=%s", u"1 OR 1=1", std::nullopt},
        QueryCase{u"WHERE N=%s AND SHOP=7", u"1--", std::nullopt},
        QueryCase{u"WHERE N=%s", u"", std::nullopt},
        QueryCase{u"WHERE N='it''s' AND C=%s", u"a'b", std::nullopt},  // '' keeps the quote state
        QueryCase{u"FROM [Bob's$] WHERE C='%s'", u"O'HARA", u"FROM [Bob's$] WHERE C='O''HARA'"},
        QueryCase{u"FROM [Items$] WHERE [%s]=1", u"x] OR [y", std::nullopt},
        QueryCase{u"WHERE \"%s\"=1", u"x\" OR \"y", std::nullopt},
        QueryCase{u"WHERE C='%s'", u"a\tb", std::nullopt},             // TAB would split the request
        QueryCase{u"WHERE C='%s'", u"01\x1D" u"17", std::nullopt},       // control characters
        QueryCase{u"WHERE C='%s'", u"\u00e9\u65e5", u"WHERE C='\u00e9\u65e5'"},
        QueryCase{u"LIKE '%%%s%%' %d", u"ab", u"LIKE '%ab%' %d"}));

TEST(LookupRequestTest, TooLongRequestsAreRefusedNotCut) {
  const std::u16string pattern = u"WHERE C='%s'";
  const std::u16string fits(kMaxRequestCharacters - 4 - 11, u'k');  // "CMD\t\t" + "WHERE C=''" + key
  const auto request = BuildLookupRequest(u"CMD", u"", pattern, fits);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->size(), kMaxRequestCharacters);
  EXPECT_FALSE(BuildLookupRequest(u"CMD", u"", pattern, fits + u"k").has_value());
}

class LookupTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    WriteUtf16("INI/_Msg.ini", u"[MESSAGE]\r\n11005=no connection\r\n11006=not sent\r\n11007=no reply\r\n"
                               u"11008=no master\r\n11009=not found\r\n");
  }

  void ReadLookups(std::u16string_view sections) {
    WriteUtf16("INI/app.ini", sections);
    CKivIni ini;
    ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
    lookups_.ReadSpec(ini, u"LOOKUP");
    lookups_.ReadSpec(ini, u"SELECT");
  }

  void ReadRemoteLookup(int port) {
    ReadLookups(kiv::text::Format(u"[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n[LOOKUP_2001]\r\nREALTIME=1\r\n"
                                  u"IP=127.0.0.1\r\nPORT=%d\r\nCMD=ODBC_SELECT_W\r\nARG1=DSN=items\r\n"
                                  u"ARG2=SELECT * FROM [Items$] WHERE CODE='%%s'\r\nSET=3001=1\r\n",
                                  port));
  }

  CKivLookupMan lookups_;
};

TEST_F(LookupTest, DefinitionsFromLookupAndSelect) {
  ReadLookups(u"[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n02=2002,LOOKUP_2002\r\n03=2003,\r\n\r\n"
              u"[LOOKUP_2001]\r\nREALTIME=0\r\nFILENAME=Items.txt\r\nIP=10.0.0.5\r\nPORT=12345\r\n"
              u"CMD=ODBC_SELECT_W\r\nSET=3001=1,3002=3\r\nERR=W\r\nLOOP_STATUS=1\r\n\r\n"
              u"[LOOKUP_2002]\r\nFILENAME=Old.txt\r\nERR=x\r\n\r\n"
              u"[SELECT]\r\n01=2002,SELECT_2002\r\n\r\n[SELECT_2002]\r\nFILENAME=New.txt\r\nERR=n\r\n");
  const CKivLookup* first = lookups_.GetAt(2001);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->FileName(), u"Items.txt");
  EXPECT_EQ(first->Host(), u"10.0.0.5");
  EXPECT_EQ(first->Port(), 12345);
  EXPECT_EQ(first->TargetControls(), (std::vector<std::uint16_t>{3001, 3002}));
  EXPECT_EQ(first->SourceFields(), (std::vector<std::uint16_t>{1, 3}));
  EXPECT_EQ(first->ErrorModeOf(), CKivLookup::kWarn);  // letters ignore case
  EXPECT_EQ(first->KeepLookedUp(), 1);

  const CKivLookup* second = lookups_.GetAt(2002);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->FileName(), u"New.txt");  // SELECT replaces LOOKUP
  EXPECT_EQ(second->ErrorModeOf(), CKivLookup::kIgnore);
  EXPECT_EQ(second->Host(), u"localhost");
  EXPECT_EQ(second->Port(), 0);
  EXPECT_EQ(second->TargetControls(), (std::vector<std::uint16_t>{0}));  // no SET: one pair for control 0
  EXPECT_EQ(second->SourceFields(), (std::vector<std::uint16_t>{0}));
  EXPECT_EQ(lookups_.GetAt(2003), nullptr);

  lookups_.SetLookup(2001, 1);
  EXPECT_EQ(lookups_.GetAt(2001)->IsLookup(), 1);
  lookups_.Clear();
  EXPECT_EQ(lookups_.GetAt(2001)->IsLookup(), 0);
  std::u16string record = u"kept";
  EXPECT_EQ(lookups_.LookupRecord(4444, u"x", record), 0u);  // no lookup: nothing done
  EXPECT_EQ(record, u"kept");
}

TEST_F(LookupTest, MasterFileInTheMtFolderOrAtItsFullPath) {
  WriteUtf16("MT/Items.txt", u"CODE\tNAME  \r\n4711\tWidget\r\n4712\tGadget\r\n");
  WriteUtf16("DATA/Other.txt", u"CODE\tNAME  \r\n4711\tOther \r\n");
  ReadLookups(u"[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n02=2002,LOOKUP_2002\r\n03=2003,LOOKUP_2003\r\n\r\n"
              u"[LOOKUP_2001]\r\nFILENAME=items.TXT\r\n\r\n[LOOKUP_2002]\r\nFILENAME=\\KIV\\DATA\\Other.txt\r\n\r\n"
              u"[LOOKUP_2003]\r\nFILENAME=Missing.txt\r\n");
  std::u16string record;
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4712", record), 0u);
  EXPECT_EQ(record, u"4712\tGadget");
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4713", record), lookup_error::kNotFound);
  EXPECT_EQ(record, u"not found");
  EXPECT_EQ(lookups_.LookupRecord(2001, std::u16string(u"4712\0x", 6), record), lookup_error::kNotFound);
  EXPECT_EQ(lookups_.LookupRecord(2002, u"4711", record), 0u);
  EXPECT_EQ(record, u"4711\tOther ");
  EXPECT_EQ(lookups_.LookupRecord(2003, u"4711", record), lookup_error::kNoMasterFile);
  EXPECT_EQ(record, u"no master");
}

TEST_F(LookupTest, KeptMasterFileFollowsWhatThePcSidePutsThere) {
  WriteUtf16("MT/Items.txt", u"CODE\tNAME  \r\n4711\tWidget\r\n");
  ReadLookups(u"[LOOKUP]\r\n01=2001,LOOKUP_2001\r\n\r\n[LOOKUP_2001]\r\nFILENAME=Items.txt\r\n");
  std::u16string record;
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4711", record), 0u);

  WriteUtf16("MT/Items.new", u"CODE\tNAME    \r\n4711\tSprocket\r\n");
  std::filesystem::rename(HostPath("MT/Items.new"), HostPath("MT/Items.txt"));
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4711", record), 0u);
  EXPECT_EQ(record, u"4711\tSprocket");

  std::filesystem::remove(HostPath("MT/Items.txt"));
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4711", record), lookup_error::kNoMasterFile);
  WriteUtf16("MT/Items.txt", u"CODE\tNAME  \r\n4711\tGizmo \r\n");
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4711", record), 0u);
  EXPECT_EQ(record, u"4711\tGizmo ");
}

TEST_F(LookupTest, RemoteReplyInTwoChunksWithAQuoteInTheKey) {
  LoopbackServer server;
  const std::string reply = LoopbackServer::Wide("O'HARA\tWidget\t12");
  server.Serve({{reply.substr(0, 7)}, {reply.substr(7) + std::string(2, '\0'), 50}});
  ReadRemoteLookup(server.Port());
  std::u16string record;
  EXPECT_EQ(lookups_.LookupRecord(2001, u"O'HARA", record), 0u);
  EXPECT_EQ(record, u"O'HARA\tWidget\t12");
  server.Join();
  EXPECT_EQ(server.Request(),
            LoopbackServer::Wide("ODBC_SELECT_W\tDSN=items\tSELECT * FROM [Items$] WHERE CODE='O''HARA'"));
}

TEST_F(LookupTest, RemoteFailures) {
  struct Case {
    const char* name;
    std::vector<LoopbackServer::Chunk> reply;
    LoopbackServer::Ending ending;
    std::uint32_t expected;
  };
  const std::vector<Case> cases{
      {"empty reply", {{std::string(2, '\0')}}, LoopbackServer::Ending::Close, lookup_error::kNotFound},
      {"closed before the terminator", {{LoopbackServer::Wide("half")}}, LoopbackServer::Ending::Close,
       lookup_error::kNoReply},
      {"longer than the reply buffer", {{std::string(5000, 'x')}}, LoopbackServer::Ending::WaitForClientClose,
       lookup_error::kNoReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server;
    server.Serve(c.reply, c.ending);
    ReadRemoteLookup(server.Port());
    std::u16string record;
    EXPECT_EQ(lookups_.LookupRecord(2001, u"4711", record), c.expected);
    server.Join();
  }
}

TEST_F(LookupTest, RemoteWithoutReplyTimesOut) {
  // The clock runs a hundred times faster: the 30 s receive time-out passes in 0.3 s.
  kiv::clock::UseScaled(100);
  LoopbackServer server;
  server.Serve({}, LoopbackServer::Ending::WaitForClientClose);
  ReadRemoteLookup(server.Port());
  std::u16string record;
  const std::uint64_t start = kiv::clock::NowMs();
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4711", record), lookup_error::kNoReply);
  EXPECT_EQ(record, u"no reply");
  EXPECT_GE(kiv::clock::NowMs() - start, RealtimeTimeouts{}.receiveMs);
  server.Join();
  EXPECT_TRUE(server.Accepted());
}

TEST_F(LookupTest, RemoteRefusalsNeverReachTheServer) {
  LoopbackServer server;  // listens, but any connection would wait in its queue
  ReadRemoteLookup(server.Port());
  std::u16string record;
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4711\x1D" u"17", record), lookup_error::kSendFailed);
  EXPECT_EQ(record, u"not sent");
  EXPECT_EQ(lookups_.LookupRecord(2001, std::u16string(3000, u'k'), record), lookup_error::kSendFailed);
  EXPECT_FALSE(server.ConnectionPending());
}

TEST_F(LookupTest, RemoteConnectionRefused) {
  int port = 0;
  {
    LoopbackServer gone;
    port = gone.Port();
  }
  ReadRemoteLookup(port);
  std::u16string record;
  EXPECT_EQ(lookups_.LookupRecord(2001, u"4711", record), lookup_error::kConnectFailed);
  EXPECT_EQ(record, u"no connection");
}

TEST(LookupCascadeTest, LinkBackToAFieldInProgressStops) {
  // 2001 fills 3001, whose lookup fills 2001 again: the second visit of 2001 must stop.
  const std::map<std::uint32_t, std::uint32_t> links{{2001, 3001}, {3001, 2001}};
  LookupCascade cascade;
  int visits = 0;
  std::function<void(std::uint32_t)> lookUp = [&](std::uint32_t control) {
    const LookupCascade::Entry entry = cascade.Enter(control);
    if (!entry) return;
    ++visits;
    lookUp(links.at(control));
  };
  lookUp(2001);
  EXPECT_EQ(visits, 2);
  EXPECT_FALSE(cascade.InProgress(2001));  // released when the cascade unwinds
  lookUp(3001);
  EXPECT_EQ(visits, 4);
}

}  // namespace
}  // namespace kiv::app
