#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <string>

#include "gene_test_support.h"
#include "kivgene/app_sheet.h"
#include "kivgene/control_man.h"
#include "kivgene/run_state.h"
#include "kivgene/services.h"
#include "kivgene/settings.h"

namespace kiv::gene {
namespace {

using testing::Column;
using testing::MakeSheet;

using Services = testing::GeneTest;

TEST_F(Services, FieldSizeListOfTheModelsSheet) {
  auto sheet = MakeSheet(u"Orders", {Column{{u"Code", u"1"}}, Column{{u"Qty", u"1"}}});
  sheet->widths = {0, 10, 20};
  CurrentRun().sheets.Append(std::move(sheet));
  CurrentRun().sheets.Append(MakeSheet(u"#Sales", {Column{{u"Code", u"1"}}}, 2));
  CurrentRun().extraFieldSwitch = 1;
  CKivGeneMan orders;
  orders.applicationName = u"Orders";
  CKivGeneMan sales;
  sales.applicationName = u"Sales";

  WriteAppSheet(u"[ADD_FIELD]\nNAME=Stamp,User\nSIZE=8,4\n");
  EXPECT_EQ(KivGene_GetFieldSizeArray(orders), u"10:20:8:4");
  EXPECT_EQ(KivGene_GetAddFieldName(), u"Stamp,User");
  EXPECT_EQ(KivGene_GetFieldSizeArray(sales), u"");  // only "#Sales" exists, and names compare whole

  WriteAppSheet(u"[ADD_FIELD]\nNAME=\n");
  EXPECT_EQ(KivGene_GetFieldSizeArray(orders), u"10:20:");

  WriteAppSheet(u"[ADD_FIELD]\nSIZE=8\nDATA=$DATE\n[FORMAT]\nWEEK=S,M,T,W,T,F,S\n");
  EXPECT_EQ(KivGene_GetAddFieldData(), u"$DATE");
  EXPECT_EQ(KivGene_GetAppSheetString(u"FORMAT", u"WEEK", u"Su,Mo,Tu,We,Th,Fr,Sa"), u"S,M,T,W,T,F,S");
  EXPECT_EQ(KivGene_GetAppSheetString(u"FONT", u"01", u"x"), u"x");
  CurrentRun().extraFieldSwitch = 0;
  EXPECT_EQ(KivGene_GetAddFieldData(), u"");
  EXPECT_EQ(KivGene_GetAddFieldSize(), u"");
}

TEST_F(Services, SettingsValuesWithTheirDefaults) {
  EXPECT_EQ(KivGene_GetCEInstall(), u"");
  EXPECT_EQ(KivGene_GetServerPort(), u"");
  WriteSettings(u"[PATH]\nCEINSTALL=\\FlashDisk\\Kiv\n[SERVER]\nPORT=12345\n");
  EXPECT_EQ(KivGene_GetCEInstall(), u"\\FlashDisk\\Kiv");
  EXPECT_EQ(KivGene_GetServerPort(), u"12345");
  EXPECT_EQ(ReadSubMenuStartSymbol(), u"<");
  EXPECT_EQ(ReadSubMenuEndSymbol(), u">");
}

// The address terminals use to reach this PC: never the loopback a host name resolves to,
// unless the machine has no other.
TEST_F(Services, HostAddressIsAnIPv4OfThisMachineOrTheSetting) {
  const std::string address = testing::U8(KivGene_GetHostAddress());
  in_addr parsed{};
  ASSERT_EQ(inet_pton(AF_INET, address.c_str(), &parsed), 1) << address;
  if (address != "127.0.0.1") {
    EXPECT_NE(address.substr(0, 4), "127.") << address;
  }

  WriteSettings(u"[SERVER]\nIP=192.0.2.7\n");
  EXPECT_EQ(KivGene_GetHostAddress(), u"192.0.2.7");
}

}  // namespace
}  // namespace kiv::gene
