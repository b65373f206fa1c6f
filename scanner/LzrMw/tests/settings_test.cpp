// Settings requests: validation, LZRDRV.ini through the control codes, and start-up's settings.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "driver_fixture.h"
#include "platform/files/files.h"
#include "platform/process/module.h"

namespace kiv::lzr::testing {
namespace {

// Sends settings to the driver as raw byte blocks and checks what it keeps, repairs, refuses or
// writes to disk. The tests put a settings file in place either by a save request or directly with
// WriteFile. The driver reads LZRDRV.ini as it starts, so a test that wants a file read must have
// it written before Open, or else close and unload the driver and open it again. Validation and
// loading answer in two places: a result word in the output buffer, and the settings themselves
// written back into the input block.
std::uint32_t C(Code code) { return static_cast<std::uint32_t>(code); }

// Reads in binary so that line ends are compared as they are on disk. A file that cannot be opened
// gives an empty text.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  // The folder may not exist yet, since the tests call this before the driver has been opened.
  std::filesystem::create_directories(p.parent_path());
  // The stream is a temporary and closes at the end of the statement, so the file is complete when
  // the driver starts.
  std::ofstream(p, std::ios::binary) << text;
}

// A wide file name in its 2048-byte field, then an image.
Bytes NamedImage(std::u16string_view name, const LzrSettingsImage& image) {
  Bytes in(kFileNameField + sizeof image, 0);
  // The buffer is zeroed, so a shorter name gets its terminator for free. A name of 1024 or more
  // characters fills the field and leaves none, which the unterminated case below relies on.
  for (std::size_t i = 0; i < name.size() && 2 * i + 1 < kFileNameField; ++i) {
    in[2 * i] = static_cast<std::uint8_t>(name[i]);
    in[2 * i + 1] = static_cast<std::uint8_t>(name[i] >> 8);
  }
  // The image always begins behind the full field, however short the name is.
  std::memcpy(in.data() + kFileNameField, &image, sizeof image);
  return in;
}

// Sets only the options; the customise part keeps its empty initial values, and the Defaults
// request must return the same bytes.
LzrSettingsImage Defaults() {
  LzrSettingsImage image{};
  image.options = DefaultLzrOptions();
  return image;
}

class Settings : public LaserDriver {
 protected:
  std::filesystem::path IniFile() const { return SettingsFolder() / "LZRDRV.ini"; }
  std::int32_t Save(const LzrSettingsImage& image) { return Result(C(Code::SaveSettings), BytesOf(image)); }
};

TEST_F(Settings, DefaultsSaveAsTheGoldenFileAndStartUpReadsItBack) {
  ASSERT_TRUE(Open());
  const Bytes defaults = Request(C(Code::Defaults), {}, sizeof(LzrSettingsImage));
  // Compares the whole block, so bytes that no named field check would reach must agree as well.
  EXPECT_EQ(defaults, BytesOf(Defaults()));
  ASSERT_EQ(Save(Defaults()), kOk);
  EXPECT_EQ(ReadFile(IniFile()), ReadFile(std::filesystem::path(KIV_READING_GOLDEN) / "LZRDRV.ini"));

  LzrSettingsImage changed = Defaults();
  changed.options.readMode = 3;
  changed.options.cmpCnt = 5;
  changed.customise.barWidth = 6;
  ASSERT_EQ(Save(changed), kOk);
  Close();
  // Without the unload the values below could still come from the driver's memory. Opening again
  // makes start-up read them from the file.
  kiv::devices::UnloadDrivers();
  ASSERT_TRUE(Open());
  EXPECT_EQ(Options().readMode, 3);
  EXPECT_EQ(Options().cmpCnt, 5u);
  const Bytes customise = Request(C(Code::GetCustomise), {}, sizeof(LzrCustomise));
  // barWidth is the word at byte 1028 of the customise block.
  EXPECT_EQ(WordAt(customise, 1028), 6u);
}

TEST_F(Settings, AFailedSaveLeavesTheOldFile) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(Save(Defaults()), kOk);
  const std::string before = ReadFile(IniFile());
  // Makes the existing file refuse to be overwritten, so the save fails although the volume is
  // there.
  ASSERT_TRUE(win::SetFileAttributes(u"\\FlashDisk\\System Settings\\LZRDRV.ini", win::FILE_ATTRIBUTE_READONLY));
  LzrSettingsImage changed = Defaults();
  changed.options.readMode = 3;
  EXPECT_EQ(Save(changed), kFileNotAvailable);
  EXPECT_EQ(ReadFile(IniFile()), before);
  // Made writable again, so that the next failure can come only from the volume.
  win::SetFileAttributes(u"\\FlashDisk\\System Settings\\LZRDRV.ini", win::FILE_ATTRIBUTE_NORMAL);

  win::SetFileAttributes(u"\\FlashDisk", win::FILE_ATTRIBUTE_DIRECTORY);  // no longer a mounted volume
  EXPECT_EQ(Save(changed), kFileNotAvailable);
  // The second refusal must leave the file as it was too: nothing may be written to a folder that
  // merely has the volume's name.
  EXPECT_EQ(ReadFile(IniFile()), before);
}

TEST_F(Settings, StartUpRepairsRefusedValuesAndFallsBackOnAMalformedFile) {
  // Three values are enough, as keys left out of the file take their defaults. One value here is
  // valid and two are refused, to show that repair goes value by value.
  WriteFile(IniFile(), "[Read Mode Option]\r\nREADMODE=4\r\n[OutBuff Control Option]\r\nOUTBUFF=1\r\n"
                       "[CODE 39 Option]\r\nCODE39_MIN=1\r\n");
  ASSERT_TRUE(Open());
  LzrOptions o = Options();
  EXPECT_EQ(o.readMode, 4);
  EXPECT_EQ(o.outBuff, 0) << "OUTBUFF 1 is refused";
  EXPECT_EQ(o.Code(Symbology::Code39).min, 2);
  Close();
  kiv::devices::UnloadDrivers();

  // The last section lacks its closing bracket. READMODE=4 stands before the damage and is valid,
  // yet it is not taken either: the whole file is given up.
  WriteFile(IniFile(), "[Read Mode Option]\r\nREADMODE=4\r\n[Gain Option\r\n");
  ASSERT_TRUE(Open());
  EXPECT_EQ(Options().readMode, 1) << "a malformed file gives the defaults";
}

// `offer` changes a default pair, `result` is the code the driver must answer with, and `check`
// looks at the pair after the driver has repaired it.
struct ValidationCase {
  const char* name;
  std::function<void(LzrOptions&, LzrCustomise&)> offer;
  std::int32_t result;
  std::function<void(const LzrOptions&, const LzrCustomise&)> check;
};

TEST_F(Settings, ValidationRepairsFromTheReference) {
  // Set before the driver opens; the CMPCNT 0 row depends on it.
  SetLaserValue(u"CmpChkFlag", 1);
  ASSERT_TRUE(Open());
  const ValidationCase cases[] = {
      {"defaults pass", [](LzrOptions&, LzrCustomise&) {}, kOk, [](const LzrOptions&, const LzrCustomise&) {}},
      {"Code 39 MIN 1 among others: MIN and the whole mask restored",
       [](LzrOptions& o, LzrCustomise&) {
         o.Code(Symbology::Code39).min = 1;
         // Two symbologies are on, so MIN 1 is refused for Code 39. The offered mask is lost with
         // it and comes back as 0x1FFFF, all 17 bits.
         o.readCode = 0x3;
       },
       kRefusedInPart,
       [](const LzrOptions& o, const LzrCustomise&) {
         EXPECT_EQ(o.Code(Symbology::Code39).min, 2);
         EXPECT_EQ(o.readCode, 0x1FFFFu);
       }},
      {"Code 39 alone takes MIN 1",
       [](LzrOptions& o, LzrCustomise&) {
         o.Code(Symbology::Code39).min = 1;
         // Bit 0 is Code 39. With no other symbology enabled the same MIN of 1 is accepted.
         o.readCode = 0x1;
       },
       kOk, [](const LzrOptions& o, const LzrCustomise&) { EXPECT_EQ(o.Code(Symbology::Code39).min, 1); }},
      {"IATA check 3 fixes the lengths", [](LzrOptions& o, LzrCustomise&) { o.Code(Symbology::Iata2of5).chkd = 3; }, kOk,
       [](const LzrOptions& o, const LzrCustomise&) {
         EXPECT_EQ(o.Code(Symbology::Iata2of5).min, 15);
         EXPECT_EQ(o.Code(Symbology::Iata2of5).max, 17);
       }},
      {"OUTBUFF 1 refused", [](LzrOptions& o, LzrCustomise&) { o.outBuff = 1; }, kRefusedInPart,
       [](const LzrOptions& o, const LzrCustomise&) { EXPECT_EQ(o.outBuff, 0); }},
      {"CMPCNT 0 allowed by CmpChkFlag", [](LzrOptions& o, LzrCustomise&) { o.cmpCnt = 0; }, kOk,
       [](const LzrOptions& o, const LzrCustomise&) { EXPECT_EQ(o.cmpCnt, 0u); }},
      {"a disabled symbology's changed record is restored",
       [](LzrOptions& o, LzrCustomise&) {
         // Bit 10 is MSI. Its record is checked even while it is switched off, so MAX 99 goes back
         // to 57.
         o.readCode = 0x1FFFF & ~0x400u;
         o.Code(Symbology::Msi).max = 99;
       },
       kRefusedInPart, [](const LzrOptions& o, const LzrCustomise&) { EXPECT_EQ(o.Code(Symbology::Msi).max, 57); }},
      {"disabling a symbology is no refusal", [](LzrOptions& o, LzrCustomise&) { o.readCode = 0x1FFFF & ~0x400u; },
       kOk, [](const LzrOptions& o, const LzrCustomise&) { EXPECT_EQ(o.readCode, 0x1FBFFu); }},
      {"fixed bytes follow the reference", [](LzrOptions& o, LzrCustomise&) { o.Code(Symbology::Wpc).min = 3; }, kOk,
       [](const LzrOptions& o, const LzrCustomise&) { EXPECT_EQ(o.Code(Symbology::Wpc).min, 8); }},
      {"customise words out of range",
       [](LzrOptions&, LzrCustomise& c) {
         c.barWidth = 9;
         c.marginCheck = 3;
       },
       kRefusedInPart,
       [](const LzrOptions&, const LzrCustomise& c) {
         EXPECT_EQ(c.barWidth, 0u);
         // Only barWidth is refused in this row; 3 is an accepted value and must survive the
         // repair of its neighbour.
         EXPECT_EQ(c.marginCheck, 3u);
       }},
      {"READCNT 10 refused alone",
       [](LzrOptions& o, LzrCustomise&) {
         o.readCnt = 10;
         o.scanTime = 9;
       },
       kRefusedInPart,
       [](const LzrOptions& o, const LzrCustomise&) {
         EXPECT_EQ(o.readCnt, 1u);
         // The valid scanTime stays although readCnt beside it was refused.
         EXPECT_EQ(o.scanTime, 9u);
       }},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    LzrOptions work = DefaultLzrOptions();
    LzrCustomise workCustomise{};
    c.offer(work, workCustomise);
    Bytes in = BytesOf(work);
    const Bytes ref = BytesOf(DefaultLzrOptions());
    // The block holds the offered options, then the reference options, then the customise words,
    // filled up with zeros to its fixed size.
    in.insert(in.end(), ref.begin(), ref.end());
    const Bytes wc = BytesOf(workCustomise);
    in.insert(in.end(), wc.begin(), wc.end());
    in.resize(kValidationBlock, 0);
    // The filler makes an unwritten reply visible: it would read as 0xEEEEEEEE, which no row
    // expects.
    Bytes out(4, 0xEE);
    win::DWORD returned = 0;
    // Called directly because the driver repairs the pair inside the input buffer, and the checks
    // need that buffer afterwards.
    ASSERT_TRUE(win::DeviceIoControl(handle_, C(Code::ValidateOptions), in.data(), kValidationBlock, out.data(), 4,
                                     &returned, nullptr));
    EXPECT_EQ(static_cast<std::int32_t>(WordAt(out, 0)), c.result);
    LzrOptions checked;
    LzrCustomise checkedCustomise;
    std::memcpy(&checked, in.data(), sizeof checked);
    // Skips both option records, the offered one and the reference.
    std::memcpy(&checkedCustomise, in.data() + 2 * sizeof(LzrOptions), sizeof checkedCustomise);
    c.check(checked, checkedCustomise);
  }
  EXPECT_EQ(Options().outBuff, 0) << "checking a pair leaves the current settings alone";
}

TEST_F(Settings, NamedFilesStayInTheDeviceAndNeedTheirTerminator) {
  ASSERT_TRUE(Open());
  LzrSettingsImage image = Defaults();
  image.options.readMode = 5;
  EXPECT_EQ(Result(C(Code::SaveSettingsAs), NamedImage(u"\\Backup\\laser.ini", image)), kOk);
  EXPECT_NE(ReadFile(Host(u"\\Backup\\laser.ini")).find("READMODE=5"), std::string::npos);
  // The text NULL is a request for the usual settings file, not a file name.
  EXPECT_EQ(Result(C(Code::SaveSettingsAs), NamedImage(u"NULL", image)), kOk);
  EXPECT_NE(ReadFile(IniFile()).find("READMODE=5"), std::string::npos) << "NULL names the flash volume's file";

  // Sent with an empty image, so the READMODE 5 found afterwards can only have come from the file.
  Bytes load = NamedImage(u"\\Backup\\laser.ini", LzrSettingsImage{});
  Bytes out(4, 0xEE);
  win::DWORD returned = 0;
  ASSERT_TRUE(win::DeviceIoControl(handle_, C(Code::LoadSettingsFrom), load.data(), static_cast<win::DWORD>(load.size()),
                                   out.data(), 4, &returned, nullptr));
  EXPECT_EQ(WordAt(out, 0), 0u);
  LzrSettingsImage loaded;
  std::memcpy(&loaded, load.data() + kFileNameField, sizeof loaded);
  EXPECT_EQ(loaded.options.readMode, 5);

  const std::filesystem::path outside = root_ / "outside.ini";
  // Both names climb above the device's root with "..", one from the root and one relative.
  // Besides the error code, no file may appear outside.
  for (const std::u16string& bad : {std::u16string(u"\\..\\outside.ini"), std::u16string(u"..\\..\\outside.ini")}) {
    EXPECT_EQ(Result(C(Code::SaveSettingsAs), NamedImage(bad, image)), kFileNotAvailable);
    EXPECT_FALSE(std::filesystem::exists(outside));
  }
  // 1100 characters overflow the 1024 that the field holds, so the driver receives a name without
  // an end.
  Bytes unterminated = NamedImage(std::u16string(1100, u'a'), image);
  EXPECT_EQ(Result(C(Code::SaveSettingsAs), unterminated), kFileNotAvailable);
  Bytes missing = NamedImage(u"\\nowhere.ini", image);
  ASSERT_TRUE(win::DeviceIoControl(handle_, C(Code::LoadSettingsFrom), missing.data(),
                                   static_cast<win::DWORD>(missing.size()), out.data(), 4, &returned, nullptr));
  EXPECT_EQ(static_cast<std::int32_t>(WordAt(out, 0)), kFileNotAvailable);
  // The request fails and still fills in the image. It was sent with READMODE 5, so the 1 below
  // was written by the driver.
  std::memcpy(&loaded, missing.data() + kFileNameField, sizeof loaded);
  EXPECT_EQ(loaded.options.readMode, 1) << "a missing file gives the defaults";
}

TEST_F(Settings, RangesAndSelectableValuesDescribeTheOptions) {
  ASSERT_TRUE(Open());
  // The reply has the layout of the options, but its fields hold limits: for Code 39, min and max
  // are the shortest and longest length that may be set, 2 and 52.
  const Bytes ranges = Request(C(Code::OptionRanges), {}, sizeof(LzrOptions));
  LzrOptions r;
  std::memcpy(&r, ranges.data(), sizeof r);
  EXPECT_EQ(r.readCode, 0x1FFFFu);
  EXPECT_EQ(r.Code(Symbology::Code39).min, 2);
  EXPECT_EQ(r.Code(Symbology::Code39).max, 52);
  EXPECT_EQ(r.Code(Symbology::Wpc).min, 255);
  EXPECT_EQ(r.Code(Symbology::Interleaved2of5).max, 94);
  EXPECT_EQ(Bytes(ranges.begin() + 190, ranges.begin() + 196), (Bytes{2, 94, 1, 63, 1, 52}));
  EXPECT_EQ(r.key, 379u);
  EXPECT_EQ(r.readMode, 0);

  const Bytes v = Request(C(Code::SelectableValues), {}, kSelectableValuesSize);
  // Collects the bytes from an offset up to the 0xFF that ends each list. An empty list has 0xFF
  // as its first byte.
  const auto list = [&](std::size_t at) {
    Bytes l;
    for (; v[at] != 0xFF; ++at) l.push_back(v[at]);
    return l;
  };
  // Each symbology has 72 bytes, found by its number: Code 128 is number 9 and starts at byte 648.
  // The CHKD list lies 24 bytes into such a block.
  EXPECT_EQ(list(9 * 72), (Bytes{0, 4, 8, 32, 16, 20, 24, 48, 2, 6, 10, 34, 64, 128, 192})) << "Code 128 OUTFORMAT";
  EXPECT_EQ(list(6 * 72), Bytes{}) << "industrial 2 of 5 has no output forms";
  EXPECT_EQ(list(11 * 72 + 24), (Bytes{0, 1, 2, 3, 4})) << "IATA CHKD";
  // Lists of 8 bytes follow the 32 symbology blocks, which end at 32 * 72 = 2304. OUTBUFF is the
  // fifth of them, at byte 2336.
  EXPECT_EQ(list(2304 + 4 * 8), (Bytes{0, 3, 4})) << "OUTBUFF";
  EXPECT_EQ(WordAt(v, 2368), 1u);
  EXPECT_EQ(WordAt(v, 2372), 9u);  // CMPCNT 1-9
  EXPECT_EQ(WordAt(v, 2368 + 24), 0u);  // FILTERMODE's list starts with 0
  EXPECT_EQ(WordAt(v, kSelectableValuesSize - 4), 0u);
  // The word lists end with 0xFFFFFFFF instead of 0xFF, and one zero word closes the block behind
  // the last of them.
  EXPECT_EQ(WordAt(v, kSelectableValuesSize - 8), 0xFFFFFFFFu);
}

// The plug-in decoder gets the code options of LZRDecoder.ini when a session opens.
TEST_F(Settings, ThePluginDecoderGetsItsCodeOptions) {
  SetLaserText(u"Decoder", u"FakeDecoder.dll");
  WriteFile(SettingsFolder() / "LZRDecoder.ini",
            "CODE1_ENABLE=1\r\nCODE1_MIN=4\r\nCODE1_MAX=20\r\nCODE1_OUTFORMAT=1\r\nCODE1_CHKD=1\r\nCODE1_CHKCH=0\r\n"
            "CODE3_ENABLE=1\r\nCODE3_MIN=6\r\nCODE3_MAX=9\r\n");
  ASSERT_TRUE(Open());
  Notifications notes;
  ASSERT_EQ(OpenSession(notes.window()), kOk);
  // Only looks up a module that is already loaded, so a handle here proves that opening the
  // session loaded the plug-in.
  const win::HMODULE plugin = win::GetModuleHandle(u"FakeDecoder.dll");
  ASSERT_NE(plugin, 0u) << "the plug-in decoder is not loaded";
  const auto lastOther = reinterpret_cast<void (*)(std::uintptr_t*)>(win::GetProcAddress(plugin, "FakeDecoder_LastOther"));
  ASSERT_NE(lastOther, nullptr);
  std::uintptr_t other[3] = {};
  lastOther(other);
  ASSERT_EQ(other[0], 1u) << "no Decode_SetOtherCode";
  ASSERT_NE(other[1], 0u);
  // Eight records of 32 bytes, the size of the eight words in CodeOption below.
  EXPECT_EQ(other[2], 8u * 32u);
  struct CodeOption {
    std::uint32_t enable, min, max, outFormat, chkd, chkch, returnValue, reserved;
    bool operator==(const CodeOption&) const = default;
  };
  // Reads through the address handed to the plug-in, and does so while the session is still open.
  const auto* options = reinterpret_cast<const CodeOption*>(other[1]);
  EXPECT_EQ(options[0], (CodeOption{1, 4, 20, 1, 1, 0, 0x01000000u, 0}));
  // CODE3 is the third record, at index 2. Its keys missing from the file count as 0, and its
  // return value has bit 26 set where CODE1 has bit 24.
  EXPECT_EQ(options[2], (CodeOption{1, 6, 9, 0, 0, 0, 0x04000000u, 0}));
  Result(C(Code::CloseSession));
}

}  // namespace
}  // namespace kiv::lzr::testing
