// PictorLib against the engine stand-ins: which engine a terminal gets, which functions it
// offers, and exactly which engine entries each adapter calls with what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hwjournal/journal.h"
#include "laser_terminal.h"
#include "loaded_library.h"
#include "pictorlib/pictorlib.h"
#include "pictures.h"
#include "scancore/imager.h"

namespace kiv::lzr::testing {
namespace {

using Lines = std::vector<std::string>;

// Each test calls Terminal first, since Ordinal and the tests go through lib_, which is empty
// until then. A test then calls the library as a client would and compares the whole engine
// journal, so an extra, missing or reordered engine call fails it. Tests that build a second
// terminal reset lib_ beforehand, so the old library object is gone before the platform and the
// engine files change.
class Pictor : public LaserTerminal {
 protected:
  // A terminal of that platform and build with every engine installed; PictorLib loaded anew.
  void Terminal(std::u16string_view platform, std::optional<std::uint32_t> build = 1000) {
    SetPlatform(platform, build);
    // All three engines are present on each terminal, so the one that answers, or the lack of one,
    // comes from platform and build and not from which files exist.
    for (const char* engine : {"ScanCoreA.dll", "ScanCoreB.dll", "ScanCoreC.dll"}) InstallInWindows(engine, engine);
    lib_.emplace(u"PictorLib.dll");
  }
  // F is taken on trust: it has to match the signature of the function behind that ordinal.
  template <class F>
  F Ordinal(std::uintptr_t n) {
    return lib_->ByOrdinal<F>(n);
  }
  static Lines Journal(const char* engine) { return kiv::hwjournal::Lines(engine); }

  std::optional<LoadedLibrary> lib_;
};

using NoArgs = ImgResult (*)();
using OneValue = ImgResult (*)(DWORD);
using OnePointer = ImgResult (*)(DWORD*);
using ThreePointers = ImgResult (*)(DWORD*, DWORD*, DWORD*);

TEST_F(Pictor, TheLastMatchingRowChoosesTheEngine) {
  Terminal(u"ZK113-X");  // any build
  DWORD enabled = 0, min = 0, max = 0;
  EXPECT_EQ(Ordinal<ThreePointers>(72)(&enabled, &min, &max), 0);  // IMGGetQR
  EXPECT_EQ(Journal("ScanCoreA"), Lines{"IMGGetQR & & &"});
  lib_.reset();

  // ZK111 below build 5299 matches rows 3 and 11; the later one (type 11) converts nothing.
  kiv::hwjournal::Clear();
  // The journal was cleared just before, because the comparison below covers all of it and would
  // otherwise still hold the IMGGetQR line.
  Terminal(u"ZK111", 5000);
  EXPECT_EQ(Ordinal<OneValue>(101)(400), 0);  // IMGSetDeliberation
  EXPECT_EQ(Journal("ScanCoreA"), Lines{"IMGSetDeliberation 400"});
  EXPECT_EQ(Ordinal<OneValue>(103)(1), -6) << "no vibrator on engine type 11";
  lib_.reset();

  // Three ways to end up without an engine: ZK109 at build 1000, ZK113 with no build at all, and
  // an unknown platform. Elsewhere ZK113 works at build 1000, so here the absent build alone makes
  // the difference. The first pair spells out its type because the braced ones after it cannot be
  // deduced.
  for (const auto& [platform, build] : {std::pair<std::u16string, std::optional<std::uint32_t>>{u"ZK109", 1000},
                                        {u"ZK113", std::nullopt}, {u"ZK999", 1000}}) {
    Terminal(platform, build);
    EXPECT_EQ(Ordinal<NoArgs>(3)(), -6) << "no engine: IMGConnect is not available";
    lib_.reset();
  }
}

TEST_F(Pictor, AvailabilityFollowsTheEngineType) {
  // Rows come in contrasting pairs where possible: ordinal 103 is refused on ZK113 but works on
  // ZK112, and 115 works on ZK107 but not on ZK113.
  struct Row {
    const char16_t* platform;
    std::uintptr_t ordinal;  // a function of one value
    ImgResult expected;
  };
  const Row rows[] = {
      {u"ZK113", 103, -6},  // IMGSetVibrator: types 4 and 9 only
      {u"ZK112", 103, 0},   // type 4
      {u"ZK114", 1 + 0, -6}, // type 5: IMGInit is not offered (takes no value: called below)
      {u"ZK102", 21, -6},   // type 7: no AusPost
      {u"ZK102", 99, 0},    // type 7: buzzer
      {u"ZK107", 115, 0},   // type 9: Code32
      {u"ZK113", 115, -6},  // type 8: no Code32
  };
  for (const Row& r : rows) {
    Terminal(r.platform);
    // Ordinal 1 takes no argument, so it is called through its own signature; the others are
    // passed 1.
    const ImgResult got = r.ordinal == 1 ? Ordinal<NoArgs>(1)() : Ordinal<OneValue>(r.ordinal)(1);
    // Narrowing the name this way relies on each platform in the table being exactly five ASCII
    // characters.
    EXPECT_EQ(got, r.expected) << std::string(r.platform, r.platform + 5) << " ordinal " << r.ordinal;
    lib_.reset();
  }
}

TEST_F(Pictor, EngineResultSixteenIsNotAvailable) {
  Terminal(u"ZK113");
  kiv::scancore::Override("IMGSetQR", 16);
  EXPECT_EQ(Ordinal<ImgResult (*)(DWORD, DWORD, DWORD)>(73)(1, 1, 80), -6);
  kiv::scancore::Override("IMGSetQR", 3);
  EXPECT_EQ(Ordinal<ImgResult (*)(DWORD, DWORD, DWORD)>(73)(1, 1, 80), 3) << "other codes pass as they are";
}

// One call and its complete expected trace in ScanCoreB. An empty journal means the adapter must
// answer by itself, without reaching the engine.
struct AdapterCase {
  const char* name;
  // The library is a parameter because the table is built before Terminal has loaded it.
  std::function<ImgResult(const LoadedLibrary&)> call;
  ImgResult result;
  Lines journal;
};

TEST_F(Pictor, ScanCoreBGetsItsOwnEntriesInItsOwnOrder) {
  const AdapterCase cases[] = {
      {"connect disables every symbology", [](const LoadedLibrary& l) { return l.Function<NoArgs>("IMGConnect")(); }, 0,
       {"TDConnect", "TDDisableSymbologyAll"}},
      {"Code 39 enabled, then set up",
       [](const LoadedLibrary& l) {
         // The leading 1 becomes the enable call and is not repeated in the setup. The lengths 2
         // and 48 move to the end, the fourth argument comes first, and the engine receives one
         // zero more than the caller passed.
         return l.Function<ImgResult (*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>("IMGSetCode39")(1, 2, 48, 1,
                                                                                                           0, 0, 0);
       },
       0, {"TDEnableSymbology 5", "TDSetupCode39 1 0 0 0 0 2 48"}},
      {"UPC-E off takes both of its indexes",
       [](const LoadedLibrary& l) {
         // Distinct values expose the reordering: 1 stays first, then come the pairs 6 7, 4 5 and
         // 2 3. The setup is sent even though the symbology is being switched off.
         return l.Function<ImgResult (*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>("IMGSetUPCE")(
             0, 1, 2, 3, 4, 5, 6, 7);
       },
       0, {"TDDisableSymbology 21", "TDDisableSymbology 22", "TDSetupUPCE 1 6 7 4 5 2 3"}},
      {"AusPost is only switched", [](const LoadedLibrary& l) { return l.Function<OneValue>("IMGSetAusPost")(1); }, 0,
       {"TDEnableSymbology 26"}},
      {"lengths are cut to 16 bits",
       [](const LoadedLibrary& l) {
         // The upper bits are dropped, not clamped: 0x10002 arrives as 2, where clamping would
         // give 65535. 0x7FFFF keeps its low half, 65535.
         return l.Function<ImgResult (*)(DWORD, DWORD, DWORD)>("IMGSetQR")(1, 0x10002, 0x7FFFF);
       },
       0, {"TDEnableSymbology 18", "TDSetupQR 2 65535"}},
      {"aimer keeps the illumination", [](const LoadedLibrary& l) { return l.Function<OneValue>("IMGSetAimer")(3); }, 0,
       {"TDGetLEDIntensity & &", "TDSetLEDIntensity 3 7"}},
      {"illumination keeps the aimer",
       [](const LoadedLibrary& l) { return l.Function<OneValue>("IMGSetIllumination")(3); }, 0,
       {"TDGetLEDIntensity & &", "TDSetLEDIntensity 5 3"}},
      {"scan mode 0 is the engine's 1", [](const LoadedLibrary& l) { return l.Function<OneValue>("IMGSetScanMode")(0); },
       0, {"TDSetScanMode 1"}},
      {"image option 1 is the engine's 2",
       [](const LoadedLibrary& l) {
         DWORD size = 0;
         // The engine gets 3 and 4 swapped, and option 1 as 2. The 8 before it and the closing 5
         // 20 0 0 are not among the caller's arguments.
         return l.Function<ImgResult (*)(BYTE*, DWORD*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>("IMGGetImage")(
             nullptr, &size, 3, 4, 5, 6, 7, 1, 9);
       },
       0, {"TDGetImage null & 4 3 5 6 7 8 2 9 5 20 0 0"}},
      {"a stream needs form 2",
       [](const LoadedLibrary& l) {
         return l.Function<ImgResult (*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>("IMGStartStream")(1, 2, 3, 4, 5, 1);
       },
       15, {}},
      {"a signature whose size does not fit 32 bits is refused",
       [](const LoadedLibrary& l) {
         // 0x10000 times 0x10000 is already 2^32, which 32-bit arithmetic would wrap to 0; the
         // call has to fail before any transfer starts.
         return l.Function<ImgResult (*)(BYTE*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>("IMGCaptureSign")(
             nullptr, 0, 0, 0, 0x10000, 0x10000, 2, 0);
       },
       -2, {}},
      {"a signature of 2 x 3 x 4 x 4 bytes",
       [](const LoadedLibrary& l) {
         // 2 x 3 x 4 x 4 is 96, the byte count requested from TDGetImageData once the transfer has
         // been started.
         return l.Function<ImgResult (*)(BYTE*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>("IMGCaptureSign")(
             nullptr, 1, 1, 1, 2, 3, 4, 2);
       },
       0, {"TDStartIntellImgXfer 1 1 1 2 3 4 1 0", "TDGetImageData 96 null &"}},
      {"IMGInit is not offered", [](const LoadedLibrary& l) { return l.Function<NoArgs>("IMGInit")(); }, -6, {}},
  };
  Terminal(u"ZK114");
  for (const AdapterCase& c : cases) {
    kiv::hwjournal::Clear();
    // The engine holds aimer and illumination as one pair, here 5 and 7. Setting one to 3 must
    // therefore read the pair first and write back 3 7 or 5 3. Loading it for each case keeps an
    // earlier write from changing the expected numbers.
    kiv::scancore::SetValues("LEDIntensity", {5, 7});
    EXPECT_EQ(c.call(*lib_), c.result) << c.name;
    EXPECT_EQ(Journal("ScanCoreB"), c.journal) << c.name;
  }
}

TEST_F(Pictor, ScanCoreBValuesComeBackTranslatedAndSixteenBitsWide) {
  Terminal(u"ZK114");
  // The reverse of the setter's shift: the engine's mode is one higher than the interface's, so 6
  // is reported as 5.
  kiv::scancore::SetValues("ScanMode", {6});
  DWORD mode = 0;
  EXPECT_EQ(lib_->Function<OnePointer>("IMGGetScanMode")(&mode), 0);
  EXPECT_EQ(mode, 5u);
  // The engine returns two values here, but the caller has a single pointer and sees only the
  // first.
  kiv::scancore::SetValues("Indicator", {0x1234, 9});
  DWORD led = 0xABCD0000;
  EXPECT_EQ(lib_->Function<OnePointer>("IMGGetLED")(&led), 0);
  EXPECT_EQ(led, 0x1234u) << "the upper half cleared before the engine writes its 16 bits";
  kiv::scancore::SetValues("Code93", {1, 0x5555, 0x6666});
  // The upper halves are filled on purpose. For min and max they must be gone afterwards, while
  // enabled keeps its FFFF above the engine's 1.
  DWORD enabled = 0xFFFFFFFF, min = 0xFFFF0000, max = 0xFFFF0000;
  EXPECT_EQ(lib_->Function<ThreePointers>("IMGGetCode93")(&enabled, &min, &max), 0);
  EXPECT_EQ(min, 0x5555u);
  EXPECT_EQ(max, 0x6666u);
  EXPECT_EQ(enabled, 0xFFFF0001u) << "p1 goes as it is: only the engine's 16 bits change";
}

TEST_F(Pictor, ScanCoreCCodesAreTranslated) {
  Terminal(u"ZK102");
  const auto connect = lib_->Function<NoArgs>("IMGConnect");
  // The override sits on IMGInit because that is the engine entry IMGConnect calls. 13 and -5
  // share the result 4.
  for (const auto& [engine, expected] :
       {std::pair{0, 0}, {4, -6}, {12, -2}, {1, -3}, {7, 10}, {6, 20}, {13, 4}, {-5, 4}}) {
    kiv::scancore::Override("IMGInit", engine);
    EXPECT_EQ(connect(), expected) << "engine result " << engine;
  }
  // Without this the last override, -5, would stay in force and connecting would still return 4.
  kiv::scancore::Override("IMGInit", std::nullopt);
  kiv::hwjournal::Clear();
  EXPECT_EQ(connect(), 0);
  EXPECT_EQ(lib_->Function<NoArgs>("IMGInit")(), -6);
  // A single line proves both points: connecting called the engine once, and the refused IMGInit
  // never got there.
  EXPECT_EQ(Journal("ScanCoreC"), Lines{"IMGInit"}) << "connecting initialises the engine";

  kiv::hwjournal::Clear();
  const auto setLed = lib_->Function<OneValue>("IMGSetLED");
  const auto setDeliberation = lib_->Function<OneValue>("IMGSetDeliberation");
  EXPECT_EQ(setLed(1), 0);
  EXPECT_EQ(setLed(7), -2) << "a value the interface lacks is not sent";
  EXPECT_EQ(setDeliberation(400), 0);
  EXPECT_EQ(setDeliberation(300), 0);
  EXPECT_EQ(Journal("ScanCoreC"), (Lines{"IMGSetLED 2", "IMGSetDeliberation 2", "IMGSetDeliberation 0"}));

  kiv::scancore::SetValues("LED", {1});
  kiv::scancore::SetValues("Deliberation", {4});
  // Starting from 9 shows that the 0 expected for deliberation was really written.
  DWORD led = 9, deliberation = 9;
  EXPECT_EQ(lib_->Function<OnePointer>("IMGGetLED")(&led), 0);
  EXPECT_EQ(lib_->Function<OnePointer>("IMGGetDeliberation")(&deliberation), 0);
  EXPECT_EQ(led, 2u);
  EXPECT_EQ(deliberation, 0u);
  kiv::scancore::SetValues("LED", {9});
  led = 77;
  // The call still reports 0, so the result alone does not tell a caller that nothing was stored.
  EXPECT_EQ(lib_->Function<OnePointer>("IMGGetLED")(&led), 0);
  EXPECT_EQ(led, 77u) << "an engine value outside the table leaves the caller's value";
}

TEST_F(Pictor, ScanCoreAGetsTheSameNamesWithItsFewExceptions) {
  Terminal(u"ZK111", 5000);  // type 11
  // Seven pointers go in but the engine is handed eight, so the adapter supplies the last itself;
  // the setter likewise appends a 0.
  DWORD v[7] = {};
  EXPECT_EQ(lib_->Function<ImgResult (*)(DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*, DWORD*)>("IMGGetCode39")(
                &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6]),
            0);
  EXPECT_EQ(lib_->Function<ImgResult (*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>("IMGSetCode39")(1, 2, 48, 1,
                                                                                                           0, 0, 0),
            0);
  // This one goes to a TD entry instead of an IMG name, and 0x10003 is cut to 3 on the way.
  EXPECT_EQ(lib_->Function<ImgResult (*)(LPCWSTR, const BYTE*, DWORD, DWORD, DWORD, DWORD)>("IMGMakeImageFile")(
                u"\\x.bmp", nullptr, 1, 2, 0x10003, 4),
            0);
  EXPECT_EQ(Journal("ScanCoreA"), (Lines{"IMGGetCode39 & & & & & & & &", "IMGSetCode39 1 2 48 1 0 0 0 0",
                                         "TDMakeImageFile \\x.bmp null 1 2 3 4"}));
}

TEST_F(Pictor, TheEngineReadsWhatZbarimgReadsAndHonoursEnablesTimeAndStops) {
  Terminal(u"ZK113");
  // Twelve digits are given and the thirteenth is the EAN-13 check digit: the weighted sum is 126,
  // so 4 brings it to 130.
  const auto picture = BarcodePicture(Picture::Ean13, "490123456789", root_);
  ASSERT_FALSE(picture.empty());
  // An independent reader confirms the picture first, so a later failure points at the engine and
  // not at the image.
  ASSERT_EQ(ZbarimgRead(picture), std::optional<std::string>("4901234567894"));
  const auto wait = lib_->Function<ImgResult (*)(DWORD, WCHAR*, BYTE*, void*, void*, DWORD*, ImgWaitCallback)>(
      "IMGWaitForDecode");
  WCHAR text[1024] = {};
  BYTE ids[64] = {};
  DWORD out = 0;
  kiv::scancore::Show({picture});
  EXPECT_EQ(wait(1000, text, ids, nullptr, nullptr, &out, nullptr), 0);
  EXPECT_EQ(std::u16string(text), u"4901234567894");
  EXPECT_EQ(ids[0], 'd');

  lib_->Function<ImgResult (*)(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD)>("IMGSetEAN13")(0, 0, 0, 0, 0, 0);
  // The same readable picture is shown again, so only the disabled symbology can explain the
  // timeout.
  kiv::scancore::Show({picture});
  EXPECT_EQ(wait(200, text, ids, nullptr, nullptr, &out, nullptr), 10) << "a disabled symbology times out";

  kiv::scancore::Show({});
  // With nothing to read, a result of 20 instead of 10 shows that the callback's 0 ended the wait
  // and not the 5000 limit.
  EXPECT_EQ(wait(5000, text, ids, nullptr, nullptr, &out, [] { return DWORD{0}; }), 20) << "the callback gives up";
}

}  // namespace
}  // namespace kiv::lzr::testing
