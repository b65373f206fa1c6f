// KivLink.ini's link sections as ZLYInit arguments.
#include "kivlink/link_settings.h"
#include "kivlink/terminal_folders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../../platform/tests/temp_machine.h"

namespace kiv::link {
namespace {

class LinkSettingsTest : public kiv::testing::TempMachine {
 protected:
  void SetUp() override {
    TempMachine::SetUp();
    UseWithIni("[machine]\nkind=PC\ncodepage=932\n");
  }
  LinkLibrarySettings Read(const std::string& ini, bool commandLine = false) {
    MakeFile("C/Kiv/VUVUDUZ/KivLink.ini", ini);
    return ReadLinkLibrarySettings(u"C:\\Kiv\\VUVUDUZ", commandLine, 0, 0);
  }
};

TEST_F(LinkSettingsTest, InterfaceNamesPickTheTypeAndThePortCount) {
  struct Case {
    const char* ini;
    std::uint8_t type;
    int ports;
  };
  const Case cases[] = {
      {"", ZLY_IF_USB, 1},
      {"[COMMON]\r\nIF=usb\r\n", ZLY_IF_USB, 1},
      {"[COMMON]\r\nIF=ETHERNT\r\n", ZLY_IF_USB, 1},  // misspelt: USB
      {"[COMMON]\r\nIF=rs232c\r\n", ZLY_IF_RS232C, 1},
      {"[COMMON]\r\nIF=Ethernet\r\n", ZLY_IF_TCPIP, 100},
      {"[COMMON]\r\nIF=NEW_ETHERNET\r\n[ETHERNET]\r\nMAX_IO=7\r\n", ZLY_IF_TCPIP_NEW, 7},
      {"[COMMON]\r\nIF=b.s/b.b\r\n[BS/BB]\r\nMAX_DEVICE=3\r\n", ZLY_IF_BSBB_IOBOX, 3},
      {"[COMMON]\r\nIF=B.S/B.B\r\n", ZLY_IF_BSBB_IOBOX, 1},
  };
  for (const Case& c : cases) {
    const LinkLibrarySettings s = Read(c.ini);
    EXPECT_EQ(s.init.inter_face, c.type) << c.ini;
    EXPECT_EQ(s.portCount, c.ports) << c.ini;
  }
}

TEST_F(LinkSettingsTest, FixedArgumentsAndTheWorkFolder) {
  const LinkLibrarySettings s = Read("");
  EXPECT_EQ(s.init.retcode, 62721);
  EXPECT_EQ(s.init.child_through, 1u);
  EXPECT_EQ(s.init.max_send_size, 2032u);
  EXPECT_EQ(s.init.cmd_run_wait_tout, 0u);
  EXPECT_EQ(s.init.cmd_req_wait_tout, 0u);
  EXPECT_EQ(s.init.retry_count, 0u);
  EXPECT_STREQ(s.init.path, "C:\\Kiv\\VUVUDUZ\\");
  EXPECT_EQ(s.tcpPortNo, 50021u);
  EXPECT_EQ(s.tcpMaxIo, 100u);
  EXPECT_EQ(s.sessionWaitTime, 6000u);
  EXPECT_EQ(s.multipleWaitTime, 15000u);
  EXPECT_EQ(s.maxDevice, 1u);
  EXPECT_EQ(s.chainReset, 0u);
  EXPECT_EQ(s.waitTime, 100u);
  EXPECT_EQ(s.connectTimeout, 0u);
}

TEST_F(LinkSettingsTest, SerialValuesBecomeCodes) {
  struct Case {
    const char* ini;
    ZlyRs232cParams expected;
  };
  const Case cases[] = {
      {"", {1, 9, 0, 0, 3}},
      {"[RS232C]\r\nPort=COM12\r\nBaud=9600\r\nParity=even\r\nStop=2\r\nData=7\r\n", {12, 5, 1, 2, 2}},
      {"[RS232C]\r\nPort=12\r\nBaud=115200\r\nParity=Odd\r\nStop=1\r\nData=6\r\n", {0, 9, 2, 0, 1}},
      {"[RS232C]\r\nPort=COM3\r\nBaud=110\r\nParity=MARK\r\nStop=3\r\nData=5\r\n", {3, 0, 0, 0, 3}},
      {"[RS232C]\r\nBaud=57600\r\n", {1, 8, 0, 0, 3}},
      {"[RS232C]\r\nBaud=1234\r\n", {1, 9, 0, 0, 3}},
  };
  for (const Case& c : cases) {
    const ZlyRs232cParams p = Read(c.ini).rs232c;
    EXPECT_EQ(p.port, c.expected.port) << c.ini;
    EXPECT_EQ(p.baud, c.expected.baud) << c.ini;
    EXPECT_EQ(p.parity, c.expected.parity) << c.ini;
    EXPECT_EQ(p.stop, c.expected.stop) << c.ini;
    EXPECT_EQ(p.data, c.expected.data) << c.ini;
  }
}

TEST_F(LinkSettingsTest, APresentButEmptyKeyIsZeroAndAMissingOneItsDefault) {
  const LinkLibrarySettings s = Read("[ETHERNET]\r\nPORTNO=\r\n[COMMON]\r\nZLYWAITTIME=\r\n[BS/BB]\r\nChainReset=on\r\n");
  EXPECT_EQ(s.tcpPortNo, 0u);
  EXPECT_EQ(s.waitTime, 0u);
  EXPECT_EQ(s.tcpMaxIo, 100u);
  EXPECT_EQ(s.chainReset, 1u);
}

TEST_F(LinkSettingsTest, AddressAndDeviceTablesAreReadUpToTheirCounts) {
  const LinkLibrarySettings s =
      Read("[ETHERNET]\r\nMAX_IO=2\r\n[USE_IP]\r\n1=10.0.0.1\r\n3=10.0.0.3\r\n"
           "[BS/BB]\r\nMAX_DEVICE=0\r\n[USE_DEVICE]\r\n1=Reader\r\n127=Last\r\n2=NameLongerThanTwentyOneChars\r\n");
  EXPECT_STREQ(s.ipTable[0], "10.0.0.1");
  EXPECT_STREQ(s.ipTable[2], "");  // key 3 lies beyond MAX_IO
  EXPECT_STREQ(s.deviceTable[0], "Reader");
  EXPECT_STREQ(s.deviceTable[126], "Last");  // MAX_DEVICE 0: keys 1 to 127
  EXPECT_STREQ(s.deviceTable[1], "NameLongerThanTwentyO");  // cut to the entry, with its NUL

  const LinkLibrarySettings all = Read("[COMMON]\r\nIF=ETHERNET\r\n[ETHERNET]\r\nMAX_IO=0\r\n[USE_IP]\r\n254=10.0.0.254\r\n");
  EXPECT_STREQ(all.ipTable[253], "10.0.0.254");
  EXPECT_EQ(all.portCount, 0);
}

TEST_F(LinkSettingsTest, CommandLineModeWaitsFiveSecondsForUsb) {
  EXPECT_EQ(Read("[USB]\r\nConnectTimeout=30\r\n").connectTimeout, 30u);
  EXPECT_EQ(Read("[USB]\r\nConnectTimeout=30\r\n", true).connectTimeout, 5u);
}

TEST_F(LinkSettingsTest, ZeroConnectionsAreRefusedByTheLibrary) {
  MakeDir("C/Kiv/VUVUDUZ");
  const LinkLibrarySettings s = Read("[COMMON]\r\nIF=ETHERNET\r\n[ETHERNET]\r\nMAX_IO=0\r\n");
  EXPECT_NE(s.Init(), 0);
}

}  // namespace
}  // namespace kiv::link

namespace kiv::link {
namespace {

// What the program gives its terminals: the upload folder, each folder of TERMINAL_ROOT (spaces
// around the separators, relative ones below the program folder) and each receive destination
// to write to; the scripts' send sources to read from.
TEST_F(LinkSettingsTest, TerminalFoldersAreTheUploadFolderTheRootsAndTheScriptFolders) {
  MakeFile("C/Kiv/VUVUDUZ/KivLink.ini",
           "[PC]\r\nSRC_PATH=..\\SRC\r\nTERMINAL_ROOT= C:\\Data\\A ;C:\\Data\\B\\ ;  ; ..\\Local\r\n");
  MakeFile("C/Kiv/VUVUDUZ/Get.scr", "/R \\x\\a.txt C:\\Data\\IN\r\n/AR \\x\\log.txt %CD%\\..\\LOG\\all.txt\r\n");
  MakeFile("C/Kiv/VUVUDUZ/MTRecv.scr", "/SO C:\\Data\\MT\\*.txt \\App\\MT\\\r\n/S C:\\data\\in\\back.txt \\x\r\n");
  MakeFile("C/Kiv/VUVUDUZ/~CMD.scr", "/R \\x\\*.* C:\\Working\r\n");
  const TerminalFolders folders = ReadTerminalFolders(u"C:\\Kiv\\VUVUDUZ");
  EXPECT_EQ(folders.writable,
            "C:\\Data\\A;C:\\Data\\B;C:\\Data\\IN;C:\\Kiv\\Local;C:\\Kiv\\LOG;C:\\Kiv\\SRC");
  // A folder the terminal may write to is not listed again for reading.
  EXPECT_EQ(folders.readable, "C:\\Data\\MT");
  EXPECT_EQ(folders.keepOut, "C:\\Kiv\\VUVUDUZ");
}

TEST_F(LinkSettingsTest, WithoutFoldersTheTerminalReachesNone) {
  const TerminalFolders folders = ReadTerminalFolders(u"C:\\Kiv\\VUVUDUZ");
  EXPECT_EQ(folders.writable, ";");
  EXPECT_EQ(folders.readable, "");
}

}  // namespace
}  // namespace kiv::link
