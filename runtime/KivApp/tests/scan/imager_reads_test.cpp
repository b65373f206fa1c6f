// Imager reads: the start of an imager terminal (the flash folder's IMGSet.ini through its
// working copy), the symbology rows a field's masks switch (each get, and a set only where the
// state changes), and a trigger held while the imager sees a picture.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "hwjournal/journal.h"
#include "kivapp/kiv_imager_reader.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_scan.h"
#include "pictures.h"
#include "platform/files/files.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/messages.h"
#include "scan_terminal.h"
#include "scancore/imager.h"
#include "termsys/device.h"

namespace kiv::app {
namespace {

using Lines = std::vector<std::string>;

// The engine's journal without the argument text of getters (their outputs are all "&").
Lines EngineCalls() {
  Lines out;
  for (const std::string& line : kiv::hwjournal::Lines("ScanCoreA")) out.push_back(line);
  return out;
}

class ImagerTerminal : public testing::ScanTerminal {
 protected:
  void SetUp() override {
    ScanTerminal::SetUp();
    MakeImagerTerminal();
  }
};

TEST_F(ImagerTerminal, StartCopiesTheFlashSettingsOrRemovesAStaleCopy) {
  std::filesystem::create_directories(SettingsFolder());
  std::ofstream(SettingsFolder() / "IMGSet.ini") << "[QR]\nEnable=1\n";
  std::ofstream(KivFile("WORK/IMGSet.ini")) << "old";
  win::SetFileAttributes(u"\\KIV\\BIN\\..\\WORK\\IMGSet.ini", win::FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(KivScanMan_Init(), 2);
  EXPECT_EQ(EngineCalls(), (Lines{"IMGInit", "IMGLoadConfigFile \\KIV\\BIN\\..\\WORK\\IMGSet.ini"}));
  std::ifstream copy(KivFile("WORK/IMGSet.ini"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), "[QR]\nEnable=1\n");

  std::filesystem::remove(SettingsFolder() / "IMGSet.ini");
  kiv::hwjournal::Clear();
  EXPECT_EQ(KivScanMan_Init(), 2);
  EXPECT_FALSE(std::filesystem::exists(KivFile("WORK/IMGSet.ini")));
  EXPECT_EQ(EngineCalls(), (Lines{"IMGInit"}));
  EXPECT_EQ(KivScanMan_Deinit(2), 0);
  EXPECT_EQ(EngineCalls().back(), "IMGDeinit");
}

struct RowCase {
  const char* name;
  std::uint32_t codes1D;
  std::uint32_t codes2D;
  std::vector<std::pair<std::string, std::vector<std::uint32_t>>> before;  // engine settings first
  Lines sets;                                                             // the set calls made
};

TEST_F(ImagerTerminal, MasksSwitchOnlyTheRowsThatChange) {
  const RowCase cases[] = {
      {"WPCA: EAN-8, EAN-13 and UPC-A on with their add-ons",
       0x4,
       0,
       {},
       {"IMGSetEAN8 1 1 1 0 0 0", "IMGSetEAN13 1 1 1 0 0 0", "IMGSetUPCA 1 1 1 0 0 0 0"}},
      {"WPC: on with the add-ons off, other values passed back",
       0x8,
       0,
       {{"EAN13", {0, 1, 1, 7, 8, 9}}},
       {"IMGSetEAN8 1 0 0 0 0 0", "IMGSetEAN13 1 0 0 7 8 9", "IMGSetUPCA 1 0 0 0 0 0 0"}},
      {"a row already in the wanted state is left alone", 0x200, 0, {{"Code128", {1, 4, 5}}}, {}},
      {"rows that are on and not wanted go off, in table order",
       0,
       0x80,
       {{"Code39", {1, 0, 0, 0, 0, 0, 0}}, {"Aztec", {1, 2, 3}}},
       {"IMGSetCode39 0 0 0 0 0 0 0 0", "IMGSetQR 1 0 0", "IMGSetAztec 0 2 3"}},
      {"any RSS bit switches RSS; TLC39 its own row", 0x4000, 0x204, {},
       {"IMGSetRSS 1 0 0", "IMGSetMicroPDF 1 0 0", "IMGSetTLC39 1"}},
      {"Code 11 and ISBT through the 2D mask", 0, 0x1800, {}, {"IMGSetCode11 1 0 0 0", "IMGSetISBT 1"}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.name);
    kiv::scancore::Reset();
    for (const auto& [name, values] : c.before) kiv::scancore::SetValues(name, values);
    kiv::hwjournal::Clear();
    KivImagerReader reader;
    reader.Open(c.codes1D, c.codes2D);
    reader.Close();
    Lines gets, sets;
    for (const std::string& line : EngineCalls()) (line.rfind("IMGGet", 0) == 0 ? gets : sets).push_back(line);
    // Every row is read that this terminal's engine offers (all but Code 32 and Han Xin).
    EXPECT_EQ(gets.size(), 24u);
    EXPECT_EQ(gets.front().rfind("IMGGetCode39 ", 0), 0u);
    EXPECT_EQ(gets.back(), "IMGGetTLC39 &");
    EXPECT_EQ(sets, c.sets);
  }
}

TEST_F(ImagerTerminal, EmptyMasksReloadTheWorkingCopy) {
  KivImagerReader reader;
  reader.Open(0, 0);
  EXPECT_TRUE(EngineCalls().empty()) << "no working copy: nothing to load";
  std::ofstream(KivFile("WORK/IMGSet.ini")) << "[QR]\n";
  reader.Open(0, 0);
  EXPECT_EQ(EngineCalls(), (Lines{"IMGLoadConfigFile \\KIV\\BIN\\..\\WORK\\IMGSet.ini"}));
}

TEST_F(ImagerTerminal, AHeldTriggerOnAPictureNotifiesAndAReleasedOneDoesNot) {
  const auto qr = kiv::lzr::testing::BarcodePicture(kiv::lzr::testing::Picture::QrCode, "LOT-7;QTY-12", root_);
  const auto blank = root_ / "blank.png";
  std::filesystem::copy_file(qr, blank);
  std::ofstream(blank, std::ios::binary | std::ios::trunc);  // no picture at all
  testing::ScanWindow window;
  KivImagerReader reader;
  ASSERT_EQ(reader.Connect(), 0);
  reader.SetWindow(window.hwnd());
  reader.Open(0, 0x80);
  const win::BYTE trigger = KivImagerReader::TriggerKeys()[0];
  ASSERT_NE(trigger, 0);

  kiv::scancore::Show({qr});
  kiv::keyboard::DeviceKey(trigger, true);
  kiv::termsys::ClearJournal();
  reader.OnHotKey(1, 0);
  kiv::keyboard::DeviceKey(trigger, false);
  EXPECT_EQ(window.Drain(), (std::vector<std::pair<win::WPARAM, win::LPARAM>>{{0, 2}}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.Data()), reader.Length()), "LOT-7;QTY-12");
  ASSERT_FALSE(kiv::termsys::Journal().empty());
  EXPECT_EQ(kiv::termsys::Journal().back(), (kiv::termsys::JournalEntry{"SysPlayBuzzer", {3, 0, 0}}));

  // Released at once: the wait ends without a read, no beep, no notification.
  kiv::scancore::Show({qr});
  kiv::termsys::ClearJournal();
  reader.OnHotKey(1, 0);
  // Held on a blank view: the wait ends at its limit.
  kiv::scancore::Show({blank});
  kiv::keyboard::DeviceKey(trigger, true);
  reader.OnHotKey(2, 0);
  kiv::keyboard::DeviceKey(trigger, false);
  // A hot key that is no trigger decodes nothing.
  reader.OnHotKey(7, 0);
  EXPECT_TRUE(window.Drain().size() == 1u);
  EXPECT_TRUE(kiv::termsys::Journal().empty());
  Lines waits;
  for (const std::string& line : EngineCalls())
    if (line.rfind("IMGWaitForDecodeRaw", 0) == 0) waits.push_back(line);
  EXPECT_EQ(waits, Lines(3, "IMGWaitForDecodeRaw 5000 & & & & & callback"));
  reader.Close();
}

}  // namespace
}  // namespace kiv::app
