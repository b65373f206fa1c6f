#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kivsub_fixture.h"
#include "platform/text/text.h"
#include "platform/windows/clipboard.h"

namespace kiv::kivsub::testing {
namespace {

class LinkRequestTest : public KivSubTest {
 protected:
  void SetUp() override {
    KivSubTest::SetUp();
    InstallPeer("C/Kiv/VUVUDUZ/KivLink");
    MakeFile("C/Data/SPEC/Shop/KivLink_0000.txt", "PC2CEEX,C:\\Data\\SPEC\\Shop\\9\\a.ini,\\App\\INI\r\n");
  }
};

TEST_F(LinkRequestTest, SendAppStartsTheLinkProgramOnceAndReturnsItsReply) {
  SetPeerReply("7002");
  EXPECT_EQ(RunKivsub({{"SendApp", "C:\\Data\\SPEC\\Shop"}}), "SetLibPath: 0\nSendApp: 7002\n");
  SetPeerReply("0");
  EXPECT_EQ(RunKivsub({{"SendApp", "C:\\Data\\SPEC\\Shop"}}), "SetLibPath: 0\nSendApp: 0\n");
  EXPECT_EQ(Starts("kivlink"), 1);
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/KivLink_0000.txt"), Content("C/Data/SPEC/Shop/KivLink_0000.txt"));
  EXPECT_NE(PeerLog().find("SENDAPP 0\nPC2CEEX,C:\\Data\\SPEC\\Shop\\9\\a.ini,\\App\\INI\r\n"), std::string::npos);
  EXPECT_EQ(KivSub_SendApp(u"C:\\Data\\SPEC\\None"), 2003);
}

TEST_F(LinkRequestTest, SendMTWritesThreeLinesForTheInstallFolder) {
  MakeFile("C/Data/MT/Items.txt", "x");
  EXPECT_EQ(RunKivsub({{"SendMT", "C:\\Data\\MT\\Items.txt"}}), "SetLibPath: 0\nSendMT: 0\n");
  // The example settings name no install folder: the master folder is MT itself.
  EXPECT_EQ(Content("C/Kiv/VUVUDUZ/KivLink_0002.txt"),
            "FUNC,BACKLIGHT\r\nMKDIR,MT\r\nPC2CEEX,C:\\Data\\MT\\Items.txt,MT\r\n");
  EXPECT_NE(PeerLog().find("SENDAPP 2\nFUNC,BACKLIGHT"), std::string::npos) << PeerLog();
  EXPECT_EQ(KivSub_SendMT(u"C:\\Data\\MT\\None.txt"), 2008);
}

TEST_F(LinkRequestTest, FieldsThatWouldChangeTheCommandFileAreRefused) {
  MakeFile("C/Data/MT/a,b.txt", "x");
  EXPECT_EQ(KivSub_SendMT(u"C:\\Data\\MT\\a,b.txt"), 2007);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Kiv/VUVUDUZ/KivLink_0002.txt"));
  EXPECT_EQ(Starts("kivlink"), 0);
}

TEST_F(LinkRequestTest, AWindowThatGoesBeforeReplyingGives2002) {
  SetPeerReply("vanish");
  EXPECT_EQ(RunKivsub({{"SendApp", "C:\\Data\\SPEC\\Shop"}}), "SetLibPath: 0\nSendApp: 2002\n");
  std::filesystem::remove(root_ / "C/Kiv/VUVUDUZ/KivLink");
  EXPECT_EQ(KivSub_HT2Clipboard(), 2002);
}

TEST_F(LinkRequestTest, HardCopyEmptiesTheClipboardAndGetsTheScreen) {
  ASSERT_TRUE(win::OpenClipboard(0));
  win::HGLOBAL old = win::GlobalAlloc(0, 3);
  win::SetClipboardData(win::CF_UNICODETEXT, old);
  win::CloseClipboard();
  EXPECT_EQ(RunKivsub({{"HT2Clipboard"}}), "SetLibPath: 0\nHT2Clipboard: 0\n");
  EXPECT_EQ(kiv::clipboard::Formats(), std::vector<win::UINT>{win::CF_DIB});
}

TEST_F(LinkRequestTest, WlanSettingsAreWrittenAndSentUnderOnePath) {
  MakeFile("C/Data/addin.ini", "[WLAN]\r\nSSID=shop\r\nDHCP=0\r\nIPADDRESS=10.0.0.5\r\nSUBNETMASK=255.0.0.0\r\n");
  ::setenv("KIV_MSGBOX_ANSWERS", "IDCANCEL", 1);
  EXPECT_EQ(KivSub_SendWlanCfg(u"C:\\Data\\addin.ini"), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ / "C/Data/wlancfg.ini"));
  ::setenv("KIV_MSGBOX_ANSWERS", "IDOK,IDOK", 1);
  EXPECT_EQ(RunKivsub({{"SendWlanCfg", "C:\\Data\\addin.ini"}}), "SetLibPath: 0\nSendWlanCfg: 0\n");
  ::unsetenv("KIV_MSGBOX_ANSWERS");
  for (int i = 0; i < 500 && PeerLog().find("SENDAPP 1") == std::string::npos; ++i) win::Sleep(10);
  EXPECT_NE(PeerLog().find("SENDAPP 1\nMKDIR,"), std::string::npos) << PeerLog();
  const std::string settings = Content("C/Data/wlancfg.ini");
  EXPECT_EQ(settings.rfind("[TITLE]\r\nDATE=2008/11/27\r\n", 0), 0u);
  EXPECT_NE(settings.find("[STATIC]\r\nSSID=shop\r\nADHOC=0\r\n"), std::string::npos);
  EXPECT_NE(settings.find("DHCP=0\r\nIPADDRESS=10.0.0.5\r\nSUBNETMASK=255.0.0.0\r\nDEFAULTGATEWAY=\r\n"), std::string::npos);
  EXPECT_EQ(Content("C/Kiv/APPMAN/KivLink_0001.txt"),
            "MKDIR,\\FlashDisk\\System Settings\r\nPC2CE,C:\\Data\\wlancfg.ini,\\FlashDisk\\System "
            "Settings\\wlancfg.ini\r\nFUNC,SysSoftReset\r\n");
}

// The interfaces' addresses, read here independently: the terminal must reach the address, so
// it is one of an interface that is up and no loopback, and without one the call fails.
std::set<std::string> ReachableAddresses() {
  std::set<std::string> addresses;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return addresses;
  for (const ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
    if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
    if ((a->ifa_flags & IFF_UP) == 0 || (a->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, text, sizeof text);
    addresses.insert(text);
  }
  ::freeifaddrs(list);
  return addresses;
}

TEST_F(LinkRequestTest, IpAddressIsOneATerminalCanReach) {
  const std::set<std::string> reachable = ReachableAddresses();
  char16_t buffer[32] = {};
  const int32_t result = KivSub_GetIPAddress(buffer);
  if (reachable.empty()) {
    EXPECT_EQ(result, -1) << "no interface but the loopback: no address to give";
  } else {
    ASSERT_EQ(result, 0);
    EXPECT_TRUE(reachable.contains(kiv::text::Utf16ToUtf8(buffer))) << kiv::text::Utf16ToUtf8(buffer);
  }
  EXPECT_EQ(KivSub_GetIPAddress(nullptr), -1);
}

}  // namespace
}  // namespace kiv::kivsub::testing
