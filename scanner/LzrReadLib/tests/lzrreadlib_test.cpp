// LzrReadLib as applications reach it, on both kinds of terminal: on a laser terminal through the
// platform's laser library and the laser driver, on an imager terminal over PictorLib and an
// imager engine. The stand-ins journal every call, so each table says exactly what reached them.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "hwjournal/journal.h"
#include "laser_terminal.h"
#include "loaded_library.h"
#include "lzrhw/scene.h"
#include "lzrreadlib/lzrreadlib.h"
#include "pictures.h"
#include "platform/devices/device_manager.h"
#include "platform/registry/registry.h"
#include "lzr/lzr_driver.h"
#include "scancore/imager.h"

namespace kiv::lzr::testing {
namespace {

using Lines = std::vector<std::string>;

constexpr std::uint32_t kLaserFitted = 1;
constexpr std::uint32_t kImagerFitted = 0x4;
constexpr std::uint8_t kTrigger = 0x87;

// What an application gets back for one read.
struct Read {
  std::string data;
  std::int32_t code = 0;
  std::uint32_t length = 0;
  std::vector<std::uint32_t> statuses;  // messages 0x930
  bool operator==(const Read&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Read& r) {
  os << '"' << r.data << "\" code " << r.code << " length " << r.length << " statuses";
  for (std::uint32_t s : r.statuses) os << ' ' << s;
  return os;
}

class Reader : public LaserTerminal {
 protected:
  void TearDown() override {
    lib_.reset();
    kiv::devices::UnloadDrivers();
    LaserTerminal::TearDown();
  }

  // A laser terminal of that platform with the laser library build installed under its name.
  void OnLaserTerminal(std::u16string_view platform, const std::string& build, const std::string& as) {
    SetPlatform(platform);
    InstallInWindows(build, as);
    Load();
  }
  // An imager terminal of that platform (with a build number, which the imager library needs).
  void OnImagerTerminal(std::u16string_view platform) {
    SetPlatform(platform, 1000);
    SetLaserWord(kImagerFitted);
    for (const char* engine : {"ScanCoreA.dll", "ScanCoreB.dll", "ScanCoreC.dll"}) InstallInWindows(engine, engine);
    Load();
  }
  void Load() {
    lib_.reset();
    kiv::hwjournal::Clear();
    lib_.emplace(u"LzrReadLib.dll");
  }

  // The export of that name, typed as this library declares it.
  template <class F>
  F Export(const char* name) {
    return lib_->Function<F>(name);
  }
#define LZR(name) Export<decltype(&name)>(#name)

  Read TakeRead(Notifications& notes) {
    Read r;
    BYTE data[100] = {};
    BYTE length = 0;
    EXPECT_EQ(LZR(LZRGets)(data, &r.code, &length), 0);
    r.length = length;
    r.data.assign(reinterpret_cast<const char*>(data), length);
    r.statuses = notes.Drain();
    return r;
  }

  std::optional<LoadedLibrary> lib_;
};

// The same symbol read on both kinds of terminal comes back as the same record and notification.
TEST_F(Reader, ALaserAndAnImagerTerminalGiveTheSameRecord) {
  const CorpusSymbol symbol = FromCorpus("ean13_zint_clean_0.txt", 0);
  ASSERT_EQ(symbol.text.size(), 13u);

  OnLaserTerminal(u"ZK113", "LzrLibP3.dll", "LzrLib.dll");
  ASSERT_EQ(LZR(LZRSetScanningType)(0), 0);
  Read laser;
  std::string window;
  {
    Notifications notes;
    window = std::to_string(notes.window());
    ASSERT_EQ(LZR(LZROpen)(notes.window(), 0), 0);
    kiv::lzrhw::Scene scene;
    scene.scans = kiv::lzrhw::Sweeps(symbol.widths, 6);
    scene.triggers = {{0, kTrigger, true}, {1, kTrigger, false}};
    kiv::lzrhw::Play(scene);
    notes.WaitFor(1);
    laser = TakeRead(notes);
    EXPECT_EQ(LZR(LZRClose)(), 0);
  }
  const Lines laserCalls = kiv::hwjournal::Lines("LaserLib");
  EXPECT_EQ(laserCalls, (Lines{"LZRSetScanningType 0", "LZROpen " + window + " 0", "LZRGets & & &", "LZRClose"}))
      << "every call reached the platform's library as it was made";

  lib_.reset();
  kiv::devices::UnloadDrivers();
  OnImagerTerminal(u"ZK113");
  ASSERT_EQ(LZR(LZRSetScanningType)(0), 0);
  const auto picture = BarcodePicture(Picture::Ean13, symbol.text.substr(0, 12), root_);
  ASSERT_EQ(ZbarimgRead(picture), symbol.text);
  Read imager;
  {
    Notifications notes;
    ASSERT_EQ(LZR(LZROpen)(notes.window(), 0), 0);
    kiv::scancore::Show({picture});
    EXPECT_EQ(LZR(LZRStartScanning)(0), 0);
    notes.WaitFor(1);
    imager = TakeRead(notes);
    EXPECT_EQ(LZR(LZRClose)(), 0);
  }

  const Read expected{symbol.text, 0x8, 13, {1}};
  EXPECT_EQ(laser, expected);
  EXPECT_EQ(imager, expected);
}

struct DispatchCase {
  const char* name;
  std::u16string platform;  // empty: no Platform key at all
  std::string build;        // the laser library build installed, if any
  std::string as;
  std::function<LzrResult(Reader&)> call;
  LzrResult result;
  Lines journal;  // what reached the platform's library
};

class Dispatch : public Reader {
 public:
  using Reader::Export;
};

#define CALL(name, ...) [](Reader& r) { return static_cast<Dispatch&>(r).Export<decltype(&name)>(#name)(__VA_ARGS__); }

TEST_F(Dispatch, PlatformsScreensAndNamesDecideWhatReachesTheLibrary) {
  const DispatchCase cases[] = {
      {"the later platform code in the name wins", u"ZK113 ZK102", "LzrLibP4.dll", "LZRLib.dll",
       CALL(LZRGetScannerInfo, 7), 0, {"LZRGetScannerInfo 7"}},
      {"platform 3 has no scanner information", u"ZK113", "LzrLibP3.dll", "LzrLib.dll", CALL(LZRGetScannerInfo, 7),
       -6, {}},
      {"platform 6 takes the mask of twelve codes", u"ZK110", "LzrLibP6.dll", "BMXDRV.dll",
       CALL(LZRSetScanningCode, 0x1FFFF), 0, {"LZRSetScanningCode 4095"}},
      {"platform 6 refuses a DataBar bit", u"ZK110", "LzrLibP6.dll", "BMXDRV.dll", CALL(LZRSetScanningCode, 0x1001),
       -3, {}},
      {"platform 7 sends the buffer type by its own name", u"ZK114", "LzrLibP7.dll", "BMXDRV.dll",
       CALL(LZRSetBuffType, 3), 0, {"LZRChangeBuffMode 3"}},
      {"platform 7 refuses buffer type 4", u"ZK114", "LzrLibP7.dll", "BMXDRV.dll", CALL(LZRSetBuffType, 4), -3, {}},
      {"platform 5 refuses trigger key 0x20", u"ZK112", "LzrLibP5.dll", "LZRLib.dll", CALL(LZRSetScanningKey, 0x20),
       -3, {}},
      {"platform 5 has no LZRGetc", u"ZK112", "LzrLibP5.dll", "LZRLib.dll",
       [](Reader& r) {
         std::int32_t code = 0;
         return static_cast<Dispatch&>(r).Export<decltype(&LZRGetc)>("LZRGetc")(&code);
       },
       -6, {}},
      {"platform 1 refuses trigger key 0x4", u"ZK108", "LzrLibP1.dll", "LzrLib.dll", CALL(LZRSetScanningKey, 0x4),
       -3, {}},
      {"platform 1 passes trigger keys 0x3", u"ZK108", "LzrLibP1.dll", "LzrLib.dll", CALL(LZRSetScanningKey, 3), 0,
       {"LZRSetScanningKey 3"}},
      {"read mode 2 is refused everywhere", u"ZK108", "LzrLibP1.dll", "LzrLib.dll", CALL(LZRSetScanningType, 2), -3,
       {}},
      {"a platform without a laser library", u"ZK109", "", "", CALL(LZRSetScanningType, 0), -6, {}},
      {"no platform key", u"", "", "", CALL(LZRSetScanningType, 0), -6, {}},
      {"a platform name that is in no row", u"ZK999", "LzrLibP1.dll", "LzrLib.dll", CALL(LZRSetScanningType, 0), -6,
       {}},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    lib_.reset();
    kiv::devices::UnloadDrivers();
    win::RegDeleteKey(win::HKEY_LOCAL_MACHINE, u"Platform");
    std::filesystem::remove_all(Host(u"\\Windows"));
    if (!c.platform.empty()) SetPlatform(c.platform);
    if (!c.build.empty()) InstallInWindows(c.build, c.as);
    Load();
    EXPECT_EQ(c.call(*this), c.result);
    EXPECT_EQ(kiv::hwjournal::Lines("LaserLib"), c.journal);
  }
}

TEST_F(Dispatch, TwelveCodeRecordsAndMasksAreConvertedBothWays) {
  OnLaserTerminal(u"ZK110", "LzrLibP6.dll", "BMXDRV.dll");
  ASSERT_EQ(LZR(LZRSetScanningCode)(0x1FFFF), 0);
  DWORD mask = 0;
  EXPECT_EQ(LZR(LZRGetScanningCode)(&mask), 0);
  EXPECT_EQ(mask, 0x1FFFFu) << "4095 from the library reads as every code";

  LzrOptions options;
  std::memset(&options, 0xAB, sizeof options);
  EXPECT_EQ(LZR(LZRGetAllOptions)(&options), 0);
  EXPECT_EQ(options.readCode, 4095u);
  EXPECT_EQ(options.Code(Symbology::Iata2of5).max, 65) << "the first twelve codes come through";
  EXPECT_EQ(options.Code(Symbology::DataBar14).max, 0) << "the record of twelve codes has no DataBar";
  EXPECT_EQ(options.cmpCnt, 3u);
  EXPECT_EQ(options.vibrator, 0u);
  EXPECT_EQ(options.level, 0u) << "beyond the 228 bytes everything is zero";
  EXPECT_EQ(kiv::hwjournal::Lines("LaserLib"),
            (Lines{"LZRSetScanningCode 4095", "LZRGetScanningCode &", "LZRGetScanningMode &"}));
}

TEST_F(Dispatch, DefaultSettingsComeFromTheLibraryOrAreSetOneByOne) {
  OnLaserTerminal(u"ZK108", "LzrLibP1.dll", "LzrLib.dll");
  EXPECT_EQ(LZR(LZRSetDefaultSymbologyEx)(), 0);
  EXPECT_EQ(kiv::hwjournal::Lines("LaserLib"), Lines{"LZRSetDefaultSettings 0"});

  OnLaserTerminal(u"ZK110", "LzrLibP6.dll", "BMXDRV.dll");
  EXPECT_EQ(LZR(LZRSetDefaultSymbologyEx)(), 0);
  // Platform 6's own values; the setters its library lacks are left out.
  EXPECT_EQ(kiv::hwjournal::Lines("LaserLib"),
            (Lines{"LZRSetLED 2", "LZRSetBuzzer 1", "LZRSetScanningNotification 1 0", "LZRChangeBuffMode 0",
                   "LZRSetCheckCounter 3", "LZRSetScanningTimeout 4", "LZRSetSuffixChar 0", "LZRSetScanningType 1",
                   "LZRSetScanningCounter 1", "LZRSetModeReadAction 0", "LZRSetFilterFunction 0",
                   "LZRSetFilterOnTimer 3", "LZRSetDecodeLevel 0", "LZRSetCode39Option 1 2 38 0 0 1",
                   "LZRSetNW7Option 1 2 38 0", "LZRSetWPCAOption 1 1", "LZRSetWPCOption 1 1", "LZRSetUPCAOption 1 1 1",
                   "LZRSetUPCOption 1 1 1", "LZRSetITF2o5Option 1 4 40 1 1", "LZRSetIDF2o5Option 1 2 40 1 1",
                   "LZRSetCode93Option 1 3 40 1", "LZRSetCode128Option 1 2 64 0 1", "LZRSetMSIOption 1 1 40 1 1",
                   "LZRSetIATAOption 1 1 40 0"}));
}

// The imager-backed mode: the engine calls an open makes, and what the exports keep.
class ImagerBacked : public Reader {};

TEST_F(ImagerBacked, OpeningSetsTheEngineUpFromTheOptions) {
  OnImagerTerminal(u"ZK113");  // engine type 8
  Notifications notes;
  ASSERT_EQ(LZR(LZROpen)(notes.window(), 0), 0);
  EXPECT_EQ(kiv::hwjournal::Lines("ScanCoreA"),
            (Lines{"IMGInit", "IMGConnect", "IMGLoadConfigFile \\FlashDisk\\System Settings\\IMGSet.ini",
                   "IMGSetEAN13 1 1 0 0 1 1", "IMGSetUPCA 1 1 0 0 1 1 1", "IMGSetEAN8 1 1 0 0 1 1",
                   "IMGSetUPCE 1 1 0 0 1 1 1 0", "IMGSetCode39 1 2 48 1 0 1 0 0", "IMGSetCodabar 1 2 60 1 0 0",
                   "IMGSetITF 1 6 80 1 1", "IMGSetCode93 1 0 80", "IMGSetCode128 1 0 80", "IMGSetMSI 1 4 48 1",
                   "IMGSetIATA 1 4 80", "IMGSetRSS 1 1 80", "IMGSetDeliberation 400", "IMGSetDecodeMode 0 1 47",
                   "IMGSetLED 2", "IMGSetBuzzer 1"}))
      << "the engine type offers no vibrator";
  EXPECT_EQ(LZR(LZROpen)(notes.window(), 0), kBusy);
  EXPECT_EQ(LZR(LZRClose)(), 0);

  // Codes given to the open replace the mask for the engine; only EAN-13's family and Code 128.
  kiv::hwjournal::Clear();
  ASSERT_EQ(LZR(LZRSetWPCAddonOptionEx)(1, 10, 18, 1, 1, 0), 0);
  ASSERT_EQ(LZR(LZROpen)(notes.window(), 0x4 | 0x200), 0);
  const Lines calls = kiv::hwjournal::Lines("ScanCoreA");
  ASSERT_GE(calls.size(), 15u);
  EXPECT_EQ((Lines{calls.begin() + 3, calls.begin() + 15}),
            (Lines{"IMGSetEAN13 1 0 1 0 1 1", "IMGSetUPCA 1 0 1 0 1 1 0", "IMGSetEAN8 1 0 1 0 1 1",
                   "IMGSetUPCE 0 0 0 0 1 1 0 0", "IMGSetCode39 0 2 48 1 0 1 0 0", "IMGSetCodabar 0 2 60 1 0 0",
                   "IMGSetITF 0 6 80 1 1", "IMGSetCode93 0 0 80", "IMGSetCode128 1 0 80", "IMGSetMSI 0 4 48 1",
                   "IMGSetIATA 0 4 80", "IMGSetRSS 0 1 80"}))
      << "add-on only, its check character off and its output form not plain";
  EXPECT_EQ(LZR(LZRClose)(), 0);
}

TEST_F(ImagerBacked, SettingsAreRefusedWhileOpenSaveTheFewThatMayChange) {
  OnImagerTerminal(u"ZK113");
  EXPECT_EQ(LZR(LZRSetScanningType)(3), -2);
  EXPECT_EQ(LZR(LZRSetMultiStepReading)(2), -2);
  DWORD enabled = 0;
  BYTE min = 0, max = 0, outFormat = 0, chkd = 0, chkch = 0;
  EXPECT_EQ(LZR(LZRGetCode39Option)(&enabled, &min, &max, &outFormat, &chkd, &chkch), 0);
  EXPECT_EQ(enabled, 1u);
  EXPECT_EQ(LZR(LZRGetNW7Option)(&enabled, &min, &max, &outFormat, &chkd, &chkch), 0);
  EXPECT_EQ(enabled, 2u) << "the mask bit itself";
  EXPECT_EQ(max, 63);
  DWORD value = 9;
  EXPECT_EQ(LZR(LZRSetMarginCheckRatio)(3), 0);
  EXPECT_EQ(LZR(LZRGetMarginCheckRatio)(&value), 0);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(LZR(LZRGetBarWidthAdjustment)(&value), 0);
  EXPECT_EQ(value, 0u);

  Notifications notes;
  ASSERT_EQ(LZR(LZROpen)(notes.window(), 0), 0);
  EXPECT_EQ(LZR(LZRSetScanningTimeout)(5), kBusy);
  EXPECT_EQ(LZR(LZRSetCode39Option)(0, 1, 2, 3, 4, 5), kBusy);
  EXPECT_EQ(LZR(LZRSetBuffType)(3), 0);
  EXPECT_EQ(LZR(LZRSetFilter)(1), 0);
  BYTE buffType = 0;
  EXPECT_EQ(LZR(LZRGetBuffType)(&buffType), 0);
  EXPECT_EQ(buffType, 3);
  EXPECT_EQ(LZR(LZRGetScanningTimeout)(&value), 0);
  EXPECT_EQ(value, 3u);
  EXPECT_EQ(LZR(LZRClose)(), 0);

  // A settings load without a settings volume leaves the options as they are.
  std::filesystem::remove_all(root_ / "device" / "FlashDisk");
  ASSERT_EQ(LZR(LZRSetScanningTimeout)(7), 0);
  EXPECT_EQ(LZR(LZRLoadConfigFile)(), 0);
  EXPECT_EQ(LZR(LZRSetDefaultSymbology)(), 0);
  EXPECT_EQ(LZR(LZRGetScanningTimeout)(&value), 0);
  EXPECT_EQ(value, 7u);
  EXPECT_EQ(LZR(LZRSetDefaultSymbology)(), 0) << "without a pending load: the defaults";
  EXPECT_EQ(LZR(LZRGetScanningTimeout)(&value), 0);
  EXPECT_EQ(value, 3u);
}

TEST_F(ImagerBacked, EngineOutcomesBecomeStatuses) {
  OnImagerTerminal(u"ZK113");
  ASSERT_EQ(LZR(LZRSetScanningType)(0), 0);
  ASSERT_EQ(LZR(LZRSetScanningTimeout)(1), 0);
  Notifications notes;
  ASSERT_EQ(LZR(LZROpen)(notes.window(), 0), 0);
  struct Outcome {
    std::optional<std::int32_t> engine;  // nothing: the engine waits and sees nothing
    std::vector<std::uint32_t> statuses;
  };
  std::vector<std::uint32_t> statuses;  // all so far
  for (const Outcome& o : {Outcome{std::nullopt, {2}}, Outcome{20, {}}, Outcome{3, {4}}, Outcome{-1, {4}}}) {
    kiv::scancore::Show({});
    kiv::scancore::Override("IMGWaitForDecode", o.engine);
    EXPECT_EQ(LZR(LZRStartScanning)(0), 0);
    statuses.insert(statuses.end(), o.statuses.begin(), o.statuses.end());
    EXPECT_EQ(notes.WaitFor(statuses.size()), statuses) << (o.engine ? *o.engine : 10);
  }
  kiv::scancore::Override("IMGWaitForDecode", std::nullopt);
  EXPECT_EQ(LZR(LZRClose)(), 0);
  EXPECT_EQ(LZR(LZRStartScanning)(0), kNoSession);
}

// A close right after a start from another thread: the close returns only when the decode cycle
// it found has ended, so the engine is never let go under a running cycle.
TEST_F(ImagerBacked, ACloseWaitsForTheCycleAStartBegan) {
  OnImagerTerminal(u"ZK113");
  ASSERT_EQ(LZR(LZRSetScanningType)(0), 0);
  ASSERT_EQ(LZR(LZRSetScanningTimeout)(9), 0);
  const auto open = LZR(LZROpen);
  const auto close = LZR(LZRClose);
  const auto start = LZR(LZRStartScanning);
  Notifications notes;
  kiv::scancore::Show({});
  for (int i = 0; i < 30 && !HasFailure(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(open(notes.window(), 0), 0);
    std::thread starter([&] { start(0); });
    EXPECT_EQ(close(), 0);
    EXPECT_FALSE(kiv::scancore::Waiting()) << "the close returned while a decode cycle still ran";
    starter.join();
  }
}

}  // namespace
}  // namespace kiv::lzr::testing
