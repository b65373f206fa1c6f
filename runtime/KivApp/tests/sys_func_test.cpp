/*
 * Checks what the names that begin with $ give, both when asked for directly through
 * Kiv_GetSysFunc and when used as the first or repeat value of a field through CKivInit. One
 * fixture fixes the clock, the device ID and a fake screen, so the expected texts can be written
 * out as constants. The parameterised test builds on that fixture and passes the same screen to
 * CKivInit, since values such as $12 and $ENTRYCOUNT are read from it. The last test reads an
 * [INIT] section through CKivInitMan and checks which entries it keeps.
 */
#include "kivapp/sys_func.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "case_names.h"
#include "fake_screen.h"
#include "kivapp/kiv_init.h"
#include "kivapp/kiv_ini.h"
#include "platform/clock/clock.h"
#include "platform/text/text.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

class SystemVariableTest : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    // The clock and the device are set after the base SetUp, which returns to the real clock and
    // resets the device and would undo them.
    kiv::clock::UseVirtual(false);
    // The day after a leap day makes $DATE-1 cross the month to 20240229, and the minute 05 and
    // second 09 show that parts are padded with zeros.
    ASSERT_TRUE(kiv::clock::SetLocalStart("2024-03-01T10:05:09"));
    // Ten different letters show which positions a name picks: $SERIAL7 gives ABEFGHI, the first
    // two and the fifth to ninth.
    kiv::termsys::Configure([](kiv::termsys::DeviceState& s) { s.deviceId = u"ABCDEFGHIJ"; });
    screen_.Set(12, u"twelve");
    screen_.Set(0, u"zero");
    screen_.SetEntryCount(42);
  }

  // Without a screen a null pointer is passed, and names that need one must then give an empty
  // text.
  std::u16string Get(std::u16string_view name, bool withScreen = true) {
    return Kiv_GetSysFunc(name, withScreen ? &screen_ : nullptr);
  }

  testing::FakeScreen screen_;
};

TEST_F(SystemVariableTest, ClockDeviceAndFieldVariables) {
  const std::vector<std::pair<std::u16string, std::u16string>> cases{
      {u"$DATE", u"20240301"},
      {u"$DATE-1", u"20240229"},
      {u"$DATE+3", u"20240304"},
      {u"$YYYYMMDD", u"20240301"},
      {u"$HHMM", u"1005"},
      {u"$HHMMSS", u"100509"},
      {u"$YYYYMMDDHHMM", u"202403011005"},
      {u"$YYYYMMDDHHMMSS", u"20240301100509"},
      {u"$ENTRYCOUNT", u"42"},
      {u"$DEVICEID", u"ABCDEFGHIJ"},
      {u"$SERIAL7", u"ABEFGHI"},
      {u"$12", u"twelve"},
      {u"$0012", u"twelve"},
      {u"$", u"zero"},  // "$" alone asks for control 0
      {u"$13", u""},
      {u"$date", u""},  // names are case-sensitive
      {u"$NOSUCH", u""},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(Get(name), expected) << kiv::text::Utf16ToUtf8(name);
  }
  EXPECT_EQ(Get(u"$ENTRYCOUNT", false), u"");
  EXPECT_EQ(Get(u"$12", false), u"");
  EXPECT_EQ(Get(u"$VERSION"), u"0.0.0.0");  // the test program carries no version
}

TEST_F(SystemVariableTest, OwnAddressIsOneThePcCanReach) {
  // The host's own IPv4 addresses, loopback ones left out, as its interfaces list them.
  std::set<std::string> reachable;
  ifaddrs* list = nullptr;
  ASSERT_EQ(::getifaddrs(&list), 0);
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // An interface may come without an address, so the null test has to stand before the family is
    // read.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text);
    reachable.insert(text);
  }
  ::freeifaddrs(list);

  const std::string address = kiv::text::Utf16ToUtf8(Get(u"$IP"));
  // A host with loopback only has nothing to compare with; there an empty text or any well-formed
  // IPv4 address will do.
  if (reachable.empty()) {
    in_addr parsed{};
    EXPECT_TRUE(address.empty() || ::inet_pton(AF_INET, address.c_str(), &parsed) == 1) << address;
  } else {
    // With several interfaces it is left open which address is chosen, so the test asks only that
    // it is one of them.
    EXPECT_EQ(reachable.count(address), 1u) << address;
  }
}

TEST_F(SystemVariableTest, TerminalSettingsFile) {
  // The name is made of section, key and default, joined by underscores: INFO, PORT and 12345
  // here.
  EXPECT_EQ(Get(u"$SYSINI_INFO_PORT_12345"), u"12345");  // no file: the default of the name
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("SYSINI")));  // made on first use
  // Written after the first query, so GROUP is found only if the earlier lack of a file was not
  // remembered.
  WriteUtf16("SYSINI/_System.ini", u"[INFO]\r\nGROUP=002\r\nPORT = \" 5000 \"\r\n");
  EXPECT_EQ(Get(u"$SYSINI_INFO_GROUP_001"), u"002");
  EXPECT_EQ(Get(u"$SYSINI_info_port_1"), u" 5000 ");  // keys ignore case; quotes keep inner blanks
  EXPECT_EQ(Get(u"$SYSINI_INFO_TERM_001"), u"001");
  // The default ends at the next underscore: of 0_ignored only 0 is left.
  EXPECT_EQ(Get(u"$SYSINI_COMM_DEVICE_0_ignored"), u"0");
  EXPECT_EQ(Get(u"$SYSINI_INFO_TERM"), u"");  // no default given
}

// Entry 0 takes the first value and later entries the repeat value; current is the text in the
// field before the call.
struct InitCase {
  std::u16string first;
  std::u16string repeat;
  std::u16string current;
  int entry;
  std::u16string expected;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it must stay
// in the namespace of InitCase.
void PrintTo(const InitCase& c, std::ostream* os) {
  *os << testing::CaseText(c.first) << "," << testing::CaseText(c.repeat) << " on " << testing::CaseText(c.current)
      << " entry" << c.entry;
}

class InitialValueTest : public SystemVariableTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitialValueTest, FirstAndRepeatValues) {
  const InitCase& c = GetParam();
  // The old text shows that GetText really writes its result, which matters in the cases that
  // expect an empty one.
  std::u16string out = u"stale";
  EXPECT_EQ(CKivInit(2001, c.first, c.repeat).GetText(c.current.c_str(), out, c.entry, &screen_), 1);
  EXPECT_EQ(out, c.expected);
}

// The sum is written without leading zeros, so 007 becomes 8. An empty field counts as 0, while a
// text or a step that is no number leaves the field as it was.
INSTANTIATE_TEST_SUITE_P(
    Values, InitialValueTest,
    ::testing::Values(InitCase{u"", u"$SAME++", u"007", 1, u"8"},
                      InitCase{u"", u"$SAME++", u"", 1, u"1"},
                      InitCase{u"", u"$SAME--", u"0", 1, u"-1"},
                      InitCase{u"", u"$SAME+10", u"5", 1, u"15"},
                      InitCase{u"", u"$SAME-3", u"10", 1, u"7"},
                      InitCase{u"", u"$SAME+x", u"5", 1, u"5"},
                      InitCase{u"", u"$SAME++", u"abc", 1, u"abc"},
                      InitCase{u"", u"$SAME++", u"2147483647", 1, u"-2147483648"},  // 32-bit, wraps
                      InitCase{u"", u"$SAME", u"abc", 1, u"abc"},
                      InitCase{u"x", u"", u"abc", 1, u""},  // an empty repeat value clears the field
                      InitCase{u"$SAME", u"$SAME", u"abc", 0, u""},  // no special meaning as first value
                      InitCase{u"ABC", u"$SAME", u"", 0, u"ABC"},
                      InitCase{u"$DATE", u"$DATE-1", u"", 0, u"20240301"},
                      InitCase{u"$DATE", u"$DATE-1", u"", 1, u"20240229"},
                      InitCase{u"$12", u"", u"", 0, u"twelve"},
                      InitCase{u"$ENTRYCOUNT", u"$ENTRYCOUNT", u"", 2, u"42"}));

TEST_F(SystemVariableTest, InitSectionKeepsEveryEntryInFileOrder) {
  WriteUtf16("INI/app.ini", u"[INIT]\r\n;No=CtrlID,Start,Loop\r\n01=1053,$ENTRYCOUNT,$ENTRYCOUNT\r\n"
                            u"02=2001,1,$SAME++,extra\r\n03=2001,A\r\n05=2005,x,y\r\n");
  CKivIni ini;
  ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
  CKivInitMan inits;
  inits.ReadSpec(ini, u"INIT");
  // The comment line is not counted, and 05, which follows the missing 04, is not among the three
  // entries kept.
  ASSERT_EQ(inits.GetList().size(), 3u);
  auto it = inits.GetList().begin();
  EXPECT_EQ((*it)->ControlId(), 1053);
  ++it;
  EXPECT_EQ((*it)->RepeatValue(), u"$SAME++");
  ++it;
  // Control 2001 has two entries and both stay; the second does not replace the first.
  EXPECT_EQ((*it)->ControlId(), 2001);
  EXPECT_EQ((*it)->FirstValue(), u"A");
  EXPECT_EQ((*it)->RepeatValue(), u"");
}

}  // namespace
}  // namespace kiv::app
