#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kivapp/kiv_assist.h"
#include "kivapp/kiv_check_man.h"
#include "kivapp/kiv_exec.h"
#include "kivapp/kiv_format.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_init.h"
#include "kivapp/kiv_lookup.h"
#include "kivapp/numbered_list.h"
#include "terminal_fixture.h"

namespace kiv::app {
namespace {

// The order screen of the generator's shop design (its golden file), read the way the screen's
// start-up reads its rule sections.
class ShopOrders : public testing::TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    WriteGeneratorGolden("shop/Orders.ini", "INI/Orders.ini");
    ASSERT_EQ(ini_.Open(u"\\KIV\\INI\\Orders.ini"), 1);
  }

  template <class Map>
  static std::vector<std::uint16_t> Ids(const Map& items) {
    std::vector<std::uint16_t> ids;
    for (const auto& item : items) ids.push_back(item.first);
    return ids;
  }

  CKivIni ini_;
};

TEST_F(ShopOrders, FieldRules) {
  CKivInitMan inits;
  inits.ReadSpec(ini_, u"INIT");
  ASSERT_EQ(inits.GetList().size(), 14u);
  const CKivInit& date = **std::next(inits.GetList().begin(), 2);
  EXPECT_EQ(date.ControlId(), 2001);
  EXPECT_EQ(date.FirstValue(), u"$DATE-1");
  EXPECT_EQ(date.RepeatValue(), u"$SAME");

  CKivFormatMan formats;
  formats.ReadSpec(ini_, u"FORMAT");
  EXPECT_NE(formats.GetAt(3004), nullptr);
  EXPECT_EQ(formats.GetAt(2003), nullptr);
  CKivAssistMan assists;
  assists.ReadSpec(ini_, u"ASSIST");
  std::u16string padded;
  assists.GetText(2007, u"42", padded);
  EXPECT_EQ(padded, u"0042");

  CKivCheckMan checks;
  checks.ReadSpec(ini_, u"CHECK");
  EXPECT_EQ(Ids(checks.GetItems()),
            (std::vector<std::uint16_t>{2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 3001, 3002, 3003}));
  EXPECT_EQ(checks.GetAt(2005)->ValueTo(), u"999");
  EXPECT_EQ(checks.GetAt(2006)->DecimalLengthTo(), 2);
  EXPECT_EQ(checks.GetAt(2001)->KeepPassed(), 1);
}

TEST_F(ShopOrders, LookupSelectAndExec) {
  CKivLookupMan lookups;
  lookups.ReadSpec(ini_, u"LOOKUP");
  lookups.ReadSpec(ini_, u"SELECT");
  EXPECT_EQ(Ids(lookups.GetItems()), (std::vector<std::uint16_t>{2003, 2004}));
  const CKivLookup& item = *lookups.GetAt(2004);
  EXPECT_EQ(item.FileName(), u"Items.txt");
  EXPECT_EQ(item.Host(), u"192.168.10.2");
  EXPECT_EQ(item.Port(), 12345);
  EXPECT_EQ(item.ErrorModeOf(), CKivLookup::kAsk);
  EXPECT_EQ(item.TargetControls(), (std::vector<std::uint16_t>{3002, 3003}));
  EXPECT_EQ(item.SourceFields(), (std::vector<std::uint16_t>{1, 2}));
  EXPECT_EQ(item.Argument2(), u"SELECT * FROM [Items$] WHERE Code='%s'");
  const CKivLookup& customer = *lookups.GetAt(2003);
  EXPECT_EQ(customer.ErrorModeOf(), CKivLookup::kWarn);
  EXPECT_EQ(customer.KeepLookedUp(), 1);
  EXPECT_EQ(customer.TargetControls(), (std::vector<std::uint16_t>{3001}));

  CKivExecMan execs;
  execs.ReadSpec(ini_, u"exec");
  const CKivExec* exec = execs.LookupExec(u"exec.enter", 2004);
  ASSERT_NE(exec, nullptr);
  EXPECT_EQ(exec->Program(), u"\"chk.exe\"");
  EXPECT_EQ(exec->Argument(), u"$2004");
  EXPECT_EQ(exec->ReleaseKeys(), 1);
}

}  // namespace
}  // namespace kiv::app
