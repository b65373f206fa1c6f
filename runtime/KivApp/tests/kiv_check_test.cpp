#include "kivapp/kiv_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "case_names.h"
#include "kivapp/kiv_check_man.h"
#include "kivapp/kiv_ini.h"
#include "platform/clock/clock.h"
#include "platform/codepage/format.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

using namespace check_error;

struct CheckCase {
  std::u16string rules;  // key lines of the check section
  std::u16string text;
  std::uint32_t expected;
  std::map<std::int32_t, std::u16string> fields = {};
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << testing::CaseText(c.rules) << " text " << testing::CaseText(c.text);
}

class CheckTableTest : public testing::TerminalTest, public ::testing::WithParamInterface<CheckCase> {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    // Friday 1 March 2024: date ranges and expiry dates count from here.
    kiv::clock::UseVirtual(false);
    ASSERT_TRUE(kiv::clock::SetLocalStart("2024-03-01T10:00:00"));
  }
};

TEST_P(CheckTableTest, FailureBits) {
  const CheckCase& c = GetParam();
  WriteUtf16("INI/app.ini", u"[CHECK_2001]\r\n" + c.rules + u"\r\n");
  CKivIni ini;
  ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
  CKivCheck check;
  check.ReadSpec(ini, u"CHECK_2001");
  kiv::cmn::CMapLongToString fields;
  for (const auto& [id, value] : c.fields) fields.SetText(id, value);
  EXPECT_EQ(check.CheckText(c.text.c_str(), fields), c.expected);
  EXPECT_EQ(check.IsCheck(), c.expected == 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, CheckTableTest,
    ::testing::Values(
        // An empty text passes everything but EMPTY and FIELD.
        CheckCase{u"TYPE=INT\r\nEMPTY=0\r\nLEN=3\r\nFROM=5\r\nDATA=1\r\nLEFT=9\r\nCHAR=1", u"", 0},
        CheckCase{u"EMPTY=1", u"", kEmpty},
        CheckCase{u"TYPE=DATE\r\nNOTYPE=1\r\nCHAR=0123456789", u"abc", 0},
        CheckCase{u"TYPE=INT\r\nNOTYPE=1", u"-5", 0},
        // A type failure hides every other failure.
        CheckCase{u"TYPE=INT\r\nLEN_TO=2", u"12a", kNotInt},
        CheckCase{u"TYPE=INT\r\nCHAR=123", u"-12a", kNotInt | kMinus | kChar},
        CheckCase{u"TYPE=DECIMAL", u"1.2.3", kNotDecimal},
        CheckCase{u"TYPE=DATE", u"20240230", kNotDate},
        CheckCase{u"TYPE=TIME", u"2460", kNotTime},
        CheckCase{u"TYPE=CODE", u"AB\u00e9", kNotCode},
        CheckCase{u"TYPE=CODE", u"AB-1 ~", 0},
        CheckCase{u"TYPE=BOGUS", u"AB\u00e9", 0},  // an unknown type stays STR
        CheckCase{u"CHAR=0123456789", u"12a", kChar},
        CheckCase{u"ZOROME=1", u"1231", 0},
        CheckCase{u"ZOROME=1", u"1223", kZorome},
        CheckCase{u"ZOROME=2", u"1003", 0},
        CheckCase{u"ZOROME=2", u"1223", kZorome},
        CheckCase{u"TYPE=INT\r\nMINUS=1\r\nLEN=3", u"-123", 0},
        CheckCase{u"TYPE=INT\r\nLEN=3", u"-123", kMinus},
        CheckCase{u"TYPE=DECIMAL\r\nLEN=2\r\nDLEN=2", u"12.50", 0},
        CheckCase{u"TYPE=DECIMAL\r\nDLEN=2", u"12", kDLenNotListed},
        CheckCase{u"TYPE=DECIMAL\r\nDLEN_FROM=1\r\nDLEN_TO=2", u"1", kDLenBelow},
        CheckCase{u"TYPE=DECIMAL\r\nDLEN_FROM=1\r\nDLEN_TO=2", u"1.234", kDLenAbove},
        CheckCase{u"TYPE=INT\r\nDLEN_TO=0", u"12", 0},  // decimal lengths count for DECIMAL only
        CheckCase{u"LEN_FROM=3\r\nLEN_TO=5", u"ab", kLenBelow},
        CheckCase{u"LEN_FROM=3\r\nLEN_TO=5", u"abcdef", kLenAbove},
        CheckCase{u"LEN=2,4", u"abc", kLenNotListed},
        CheckCase{u"TYPE=INT\r\nLEN_FROM=3", u"12", kIntLenBelow},
        CheckCase{u"TYPE=INT\r\nLEN_TO=2", u"123", kIntLenAbove},
        CheckCase{u"TYPE=DECIMAL\r\nLEN=2", u"123.4", kIntLenNotListed},
        CheckCase{u"TYPE=INT\r\nFROM=10\r\nTO=20", u"9", kBelowFrom},
        CheckCase{u"TYPE=INT\r\nFROM=10\r\nTO=20", u"21", kAboveTo},
        CheckCase{u"TYPE=INT\r\nFROM=10\r\nTO=20", u"15", 0},
        CheckCase{u"TYPE=DECIMAL\r\nFROM=1.5", u"1.49", kBelowFrom},
        CheckCase{u"FROM=B\r\nTO=D", u"A", kBelowFrom},
        CheckCase{u"FROM=B\r\nTO=D", u"Ca", 0},
        CheckCase{u"FROM=B\r\nTO=D", u"E", kAboveTo},
        CheckCase{u"TYPE=DATE\r\nFROM=0\r\nTO=7", u"20240301", 0},
        CheckCase{u"TYPE=DATE\r\nFROM=0\r\nTO=7", u"20240308", 0},
        CheckCase{u"TYPE=DATE\r\nFROM=0\r\nTO=7", u"20240309", kAboveTo},
        CheckCase{u"TYPE=DATE\r\nFROM=0\r\nTO=7", u"20240229", kBelowFrom},
        CheckCase{u"DATA=A1,B2", u"B2", 0},
        CheckCase{u"DATA=A1,B2", u"C3", kNotInData},
        CheckCase{u"LEFT=49,45", u"4901", 0},
        CheckCase{u"LEFT=49,45", u"5901", kNoPrefix},
        CheckCase{u"FIELD=2002", u"X", 0, {{2002, u"X"}}},
        CheckCase{u"FIELD=2002", u"Y", kField, {{2002, u"X"}}},
        CheckCase{u"FIELD=2002", u"", 0},
        CheckCase{u"FIELD=2002", u"", kField, {{2002, u"X"}}},
        CheckCase{u"EXPDATE=1", u"20240231", kExpDate},
        CheckCase{u"EXPDATE=1", u"20230101", 0},  // STR: only a valid date is asked for
        CheckCase{u"TYPE=DATE\r\nEXPDATE=1", u"20240229", kExpDate},
        CheckCase{u"TYPE=DATE\r\nEXPDATE=1", u"20240301", 0},
        CheckCase{u"LEN_TO=2\r\nDATA=a\r\nZOROME=1", u"abb", kLenAbove | kNotInData | kZorome}));

class CheckManTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    // Every message text names its number, so the tests read how texts are put together.
    std::u16string messages = u"[MESSAGE]\r\n";
    for (int n = 11100; n <= 11222; ++n) messages += kiv::text::Format(u"%d=<%d>\r\n", n, n);
    WriteUtf16("INI/_Msg.ini", messages);
    WriteUtf16("INI/app.ini",
               u"[CHECK]\r\n01=2001,CHECK_2001\r\n02=2002,CHECK_2002\r\n03=2003,\r\n04=2004,CHECK_2004\r\n"
               u"05=2005,CHECK_2005\r\n\r\n"
               u"[CHECK_2001]\r\nTYPE=STR\r\nLEN=2,4\r\nLEN_FROM=3\r\nLEN_TO=5\r\nFROM=B\r\nTO=D\r\nLEFT=49,45\r\n"
               u"ERRMODE=Empty=n,RANGE=w,left=q,bogus=x,field\r\nLOOP_STATUS=1\r\n\r\n"
               u"[CHECK_2002]\r\nTYPE=INT\r\nLEN=4\r\nLEN_FROM=3\r\nLEN_TO=5\r\n\r\n"
               u"[CHECK_2004]\r\nTYPE=DECIMAL\r\nDLEN=1,3\r\nDLEN_FROM=1\r\nDLEN_TO=3\r\n\r\n"
               u"[CHECK_2005]\r\nTYPE=DATE\r\nFROM=-2\r\nTO=7\r\nRESULT=3005,x\r\n");
    CKivIni ini;
    ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
    checks_.ReadSpec(ini, u"CHECK");
  }

  std::u16string Message(std::uint32_t control, std::uint32_t errors, int isEdit = 1,
                         std::uint32_t expectedBit = 0) {
    std::u16string text = u"stale";
    const std::uint32_t bit = checks_.GetErrMsg(control, errors, text, isEdit);
    EXPECT_EQ(bit, expectedBit != 0 ? expectedBit : errors);
    return text;
  }

  CKivCheckMan checks_;
};

TEST_F(CheckManTest, MessagesQuoteTheRuleThatFailed) {
  EXPECT_EQ(Message(2001, kLenNotListed), u"2,4<11110>");
  EXPECT_EQ(Message(2001, kLenNotListed, 0), u"2,4<11210>");  // not an edit control: 100 higher
  EXPECT_EQ(Message(2001, kLenBelow), u"3<11111>");
  EXPECT_EQ(Message(2001, kLenAbove), u"5<11112>");
  EXPECT_EQ(Message(2002, kIntLenNotListed), u"<11113>4<11110>");
  EXPECT_EQ(Message(2002, kIntLenBelow), u"<11113>3<11111>");
  EXPECT_EQ(Message(2004, kDLenNotListed), u"<11114>1,3<11110>");
  EXPECT_EQ(Message(2004, kDLenAbove), u"<11114>3<11112>");
  EXPECT_EQ(Message(2001, kBelowFrom), u"B<11115>");
  EXPECT_EQ(Message(2001, kAboveTo), u"D<11116>");
  EXPECT_EQ(Message(2005, kBelowFrom), u"<11117>-2<11118><11115>");  // date bounds are day offsets
  EXPECT_EQ(Message(2005, kAboveTo, 0), u"<11217>7<11218><11216>");
  EXPECT_EQ(Message(2001, kNoPrefix), u"49,45<11120>");
  EXPECT_EQ(Message(2001, kEmpty, 0), u"<11206>");
  EXPECT_EQ(Message(9999, kZorome), u"<11121>");
}

TEST_F(CheckManTest, TheMostImportantFailureIsReported) {
  EXPECT_EQ(Message(2001, kZorome | kLenAbove | kNotInData, 1, kLenAbove), u"5<11112>");
  EXPECT_EQ(Message(2001, kExpDate | kZorome, 1, kExpDate), u"<11122>");
  EXPECT_EQ(Message(2001, kNotDate | kEmpty, 1, kNotDate), u"<11100>");
  EXPECT_EQ(Message(2001, 0x100000), u"");  // no message for this bit: bits come back unchanged

  std::u16string text = u"stale";
  EXPECT_EQ(checks_.GetResultErrMsg(0, text), 0u);
  EXPECT_EQ(text, u"<11140>");
  EXPECT_EQ(checks_.GetResultErrMsg(kNotInData | kLenAbove, text), kLenAbove);
  EXPECT_EQ(text, u"<11142>");  // short texts have no +100 form
  EXPECT_EQ(checks_.GetResultErrMsg(kIntLenNotListed, text), kIntLenNotListed);
  EXPECT_EQ(text, u"<11146>");
  text = u"kept";
  EXPECT_EQ(checks_.GetResultErrMsg(0x100000, text), 0x100000u);
  EXPECT_EQ(text, u"kept");
}

TEST_F(CheckManTest, ErrorModesByFailureClass) {
  EXPECT_EQ(checks_.GetErrMode(2001, kEmpty), 'n');
  EXPECT_EQ(checks_.GetErrMode(2001, kBelowFrom), 'w');
  EXPECT_EQ(checks_.GetErrMode(2001, kAboveTo), 'w');
  EXPECT_EQ(checks_.GetErrMode(2001, kNoPrefix), 'q');
  EXPECT_EQ(checks_.GetErrMode(2001, kField), 0);    // an item without a letter is ignored
  EXPECT_EQ(checks_.GetErrMode(2001, kZorome), 'q');  // pair asks unless told otherwise
  EXPECT_EQ(checks_.GetErrMode(2001, kLenAbove), 0);  // lengths, types, DATA: always errors
  EXPECT_EQ(checks_.GetErrMode(2002, kZorome), 'q');
  EXPECT_EQ(checks_.GetErrMode(2002, kEmpty), 0);
  EXPECT_EQ(checks_.GetErrMode(2003, kZorome), 0);  // no rules: an empty section name makes none
}

TEST_F(CheckManTest, PassedStatus) {
  ASSERT_NE(checks_.GetAt(2001), nullptr);
  EXPECT_EQ(checks_.GetAt(2003), nullptr);
  EXPECT_EQ(checks_.GetAt(2001)->KeepPassed(), 1);
  EXPECT_EQ(checks_.GetAt(2005)->ResultControl(), 3005);
  EXPECT_EQ(checks_.GetStatus(2003), 1);  // a field without rules counts as passed
  const kiv::cmn::CMapLongToString fields;
  EXPECT_EQ(checks_.CheckText(2001, u"C", fields), kLenNotListed | kLenBelow | kNoPrefix);
  EXPECT_EQ(checks_.GetStatus(2001), 0);
  checks_.SetStatus(2001, 5);
  EXPECT_EQ(checks_.GetStatus(2001), 1);
  EXPECT_EQ(checks_.CheckText(2002, u"1234", fields), 0u);
  EXPECT_EQ(checks_.GetStatus(2002), 1);
  checks_.ClearStatus();
  EXPECT_EQ(checks_.GetStatus(2001), 0);
  EXPECT_EQ(checks_.GetStatus(2002), 0);
  EXPECT_EQ(checks_.CheckText(2003, u"anything", fields), 0u);
}

}  // namespace
}  // namespace kiv::app
