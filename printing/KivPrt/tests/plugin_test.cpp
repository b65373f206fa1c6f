// Events, settings and messages of the print plug-in.
#include <gtest/gtest.h>

#include <string>

#include "kivprt_fixture.h"

namespace {

class PluginTest : public KivprtTest {
 protected:
  std::string Msg(const char16_t* key, int size = 512) {
    char16_t buffer[600];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const int length = plugin_->GetMsg(key, buffer, size);
    EXPECT_EQ(buffer[length], u'\0');
    EXPECT_LT(length, size);
    EXPECT_EQ(buffer[size], u'#') << "nothing past the room";
    return kiv::text::Utf16ToUtf8(std::u16string(buffer, static_cast<std::size_t>(length)));
  }
};

TEST_F(PluginTest, UnknownAndEmptyEventsDoNothing) {
  EXPECT_EQ(Event(u"", "x"), 0);
  EXPECT_EQ(Event(u"Print", "x"), 0);
  EXPECT_EQ(Event(u"setfilename", "\\Labels\\A.txt"), 0);
  EXPECT_EQ(kiv::text::Utf16ToUtf8(plugin_->templatePath()), "\\Labels\\A.txt");
  EXPECT_EQ(Event(u"Close", ""), 0x80840001) << "no printer was opened";
  EXPECT_EQ(Event(u"OUTPUT", "1"), 0x80840001) << "a plain data file through a null printer";
}

struct SettingsCase {
  const char* name;
  std::string ini;
  int port;            // the record chosen
  std::string address; // as handed on
  std::u16string passKey;
};

TEST_F(PluginTest, OpenReadsAndHandsOnTheSettings) {
  const SettingsCase cases[] = {
      {"address without colons", "[PRINTER]\r\nPORT=2\r\n[BT]\r\nADDR=0080c8123456\r\nPASSKEY=1234\r\n", 2,
       "00:80:c8:12:34:56", u""},
      {"address with colons as it stands", "[BT]\r\nADDR=00:80:C8:12:34:56\r\n", 2, "00:80:C8:12:34:56", u""},
      {"address too long passed whole", "[BT]\r\nADDR=00:80:C8:12:34:567\r\n", 2, "00:80:C8:12:34:567", u""},
      {"PORT 3 is WLAN", "[PRINTER]\r\nPORT=3\r\n[WLAN]\r\nADDR=192.168.1.10\r\n", 3, "192.168.1.10", u""},
      {"PORT 7 is WLAN too", "[PRINTER]\r\nPORT=7\r\n[WLAN]\r\nADDR=192.168.001.010\r\n", 3, "192.168.001.010", u""},
      {"WLAN address too long passed whole", "[PRINTER]\r\nPORT=3\r\n[WLAN]\r\nADDR=192.168.100.1000\r\n", 3,
       "192.168.100.1000", u""},
  };
  for (const SettingsCase& c : cases) {
    WriteAnsi("SYSINI/_System.ini", c.ini);
    Event(u"open", "LABEL.itf");  // no printer answers: the settings are what is looked at
    EXPECT_EQ(kiv::text::Utf16ToUtf8(plugin_->templatePath()), "\\KIV\\BIN\\..\\PRT\\LABEL.itf") << c.name;
    if (c.port == 2) {
      const QdPrtBtParams& bt = plugin_->bluetooth();
      EXPECT_EQ(kiv::text::Utf16ToUtf8(std::u16string(bt.address, std::char_traits<char16_t>::find(bt.address, 18, 0)
                                                                      ? std::char_traits<char16_t>::length(bt.address)
                                                                      : 18)),
                c.address)
          << c.name;
      EXPECT_EQ(bt.passKey[0], 0) << c.name << ": the pass key is wiped once the printer library has it";
    } else {
      const QdPrtWlanParams& wlan = plugin_->wlan();
      EXPECT_EQ(plugin_->port() == 1 || plugin_->port() == 2, false) << c.name;
      EXPECT_EQ(kiv::text::Utf16ToUtf8(std::u16string(
                    wlan.address, std::char_traits<char16_t>::find(wlan.address, 16, 0)
                                      ? std::char_traits<char16_t>::length(wlan.address)
                                      : 16)),
                c.address)
          << c.name;
      EXPECT_EQ(wlan.port, 8000) << c.name << ": the default port";
    }
  }
}

TEST_F(PluginTest, RefusedSettingsGiveThePrinterLibrarysCodes) {
  WriteAnsi("SYSINI/_System.ini", "[PRINTER]\r\nPORT=2\r\n[BT]\r\nADDR=00:80:C8:12:34:567\r\n");
  EXPECT_EQ(Event(u"Open", "LABEL.itf"), 0x80840002) << "an address of 18 characters is refused";
  WriteAnsi("SYSINI/_System.ini",
            "[PRINTER]\r\nPORT=2\r\n[BT]\r\nADDR=0080C8123456\r\nENABLEPASSKEY=1\r\nPASSKEY=12345678901234567890\r\n");
  Event(u"Open", "LABEL.itf");
  PrnBluetoothSettings handedOn{};
  PRNGetBluetooth(&handedOn);
  EXPECT_EQ(std::u16string(handedOn.passKey), u"1234567890123456") << "a pass key longer than 16 is cut to 16";
  EXPECT_EQ(std::u16string(handedOn.address), u"00:80:C8:12:34:56");
}

TEST_F(PluginTest, FieldDefinitionsStopAtTheFirstMissingKey) {
  WriteAnsi("INI/Orders.ini",
            "[prt]\r\n01=QTYDEF,x\r\n02=NAMEDEF\r\n04=PRICEDEF\r\n03x=\r\n"
            "[QTYDEF]\r\n_name=QTY\r\nalign=right\r\nlenb=6\r\naddlen=1\r\nformat=COMMA\r\n"
            "[NAMEDEF]\r\n_name=NAME\r\nstart_text=<\r\nend_text=>\r\n"
            "[PRICEDEF]\r\n_name=PRICE\r\n");
  EXPECT_EQ(Event(u"SetFieldDef", "Orders"), 0);
  const kivprt::FieldDefs& defs = plugin_->fieldDefs();
  ASSERT_EQ(defs.count(u"QTY"), 1u);
  EXPECT_EQ(defs.at(u"QTY").align, u'r');
  EXPECT_EQ(defs.at(u"QTY").lenb, 6);
  EXPECT_EQ(defs.at(u"QTY").addlen, 1);
  EXPECT_EQ(defs.at(u"QTY").format, u"COMMA");
  ASSERT_EQ(defs.count(u"NAME"), 1u);
  EXPECT_EQ(defs.at(u"NAME").align, u'\0') << "no align key: no padding";
  EXPECT_EQ(defs.at(u"NAME").startText, u"<");
  EXPECT_EQ(defs.count(u"PRICE"), 0u) << "key 03 is missing";
  EXPECT_EQ(defs.count(u"qty"), 0u) << "names compare exactly";
  EXPECT_EQ(Event(u"SetFieldDef", ""), 0);
  EXPECT_TRUE(plugin_->fieldDefs().empty());
}

TEST_F(PluginTest, SetFieldAndOutputPairNamesWithValues) {
  MakeFile("device/KIV/PRT/plain.txt", "x\r\n");
  EXPECT_EQ(Event(u"SetFileName", "\\KIV\\PRT\\plain.txt"), 0);
  EXPECT_EQ(Event(u"SetField", "A,B,C"), 0);
  Event(u"Output", "1\t2");
  const QdPrtField* f = plugin_->fields();
  EXPECT_EQ(std::u16string(f[0].name) + u"=" + f[0].value, u"A=1");
  EXPECT_EQ(std::u16string(f[1].name) + u"=" + f[1].value, u"B=2");
  EXPECT_EQ(std::u16string(f[2].name), u"C");
  EXPECT_EQ(f[2].value, nullptr) << "a name without a value";
  EXPECT_EQ(f[3].name, nullptr);
  Event(u"Output", "1\t2\t3\t4");
  EXPECT_EQ(std::u16string(f[2].value), u"3");
  EXPECT_EQ(f[3].name, nullptr) << "a value beyond the names is not paired";
  Event(u"Output", "9");
  EXPECT_EQ(f[1].value, nullptr) << "no value of the earlier record stays";
}

TEST_F(PluginTest, MessagesFromTheMessageFile) {
  WriteAnsi("INI/_KivPrt.ini", "[MESSAGE]\r\nTitle=印刷\r\nOpen=Connecting\\r\\nprinter\r\n0x80840001=no printer\r\n"
                               "Long=0123456789\r\n");
  EXPECT_EQ(Msg(u"Title"), "印刷");
  EXPECT_EQ(Msg(u"Open"), "Connecting\\r\\nprinter") << "line breaks stay for the runtime to expand";
  EXPECT_EQ(Msg(u"2156134401"), "no printer");
  EXPECT_EQ(Msg(u"2156134402"), "not found message\r\n(0x80840002)");
  EXPECT_EQ(Msg(u"Close"), "") << "a missing key without a number: empty";
  EXPECT_EQ(Msg(u"0"), "");
  EXPECT_EQ(Msg(u"Long", 5), "0123") << "at most size - 1 characters and a terminator";
  EXPECT_EQ(Msg(u"Long", 1), "");
  char16_t untouched[2] = {u'#', u'#'};
  EXPECT_EQ(plugin_->GetMsg(nullptr, untouched, 2), 0);
  EXPECT_EQ(untouched[0], u'#');
}

}  // namespace
