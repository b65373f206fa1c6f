// Laser reads: CKivLZR's calls to the laser reader library (in order, with the centre-trigger
// fallback), its nine slots and code names, and a read that comes the whole way from the laser
// hardware's widths through LzrReadLib and the laser driver into a field's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "hwjournal/journal.h"
#include "kivapp/kiv_ini.h"
#include "kivapp/kiv_lzr.h"
#include "kivapp/kiv_scan.h"
#include "lzrhw/scene.h"
#include "platform/text/text.h"
#include "scan_terminal.h"
#include "termsys/device.h"

namespace kiv::app {
namespace {

using Lines = std::vector<std::string>;

// A laser library that notes each call and answers as the test says.
struct FakeLzr {
  // The lambdas in Functions() capture nothing, so the call log and the prepared answers live in
  // static members. They outlast each CKivLZR, so a test calls Reset() before it builds its
  // reader.
  static inline Lines calls;
  static inline std::vector<win::DWORD> refusedKeys;  // LZRSetScanningKey refuses these masks
  // Compared as a prefix of the noted call, so "Notification" refuses "Notification 1 77" whatever
  // the handle is. SetScanningKey and Gets do not look at it.
  static inline std::string refused;                  // this function refuses
  static inline std::deque<std::pair<std::string, std::int32_t>> reads;
  static inline win::BYTE count = 0;

  static std::int32_t Answer(const std::string& call) {
    calls.push_back(call);
    // Every string starts with the empty string, so without the second test a cleared "refused"
    // would refuse each call.
    return call.rfind(refused, 0) == 0 && !refused.empty() ? -3 : 0;
  }
  static LzrFunctions Functions() {
    LzrFunctions f;
    f.SetScanningNotification = [](win::DWORD m, win::HWND w) { return Answer("Notification " + std::to_string(m) + " " + std::to_string(w)); };
    f.SetBuffType = [](win::DWORD v) { return Answer("BuffType " + std::to_string(v)); };
    f.SetScanningType = [](win::DWORD v) { return Answer("ScanningType " + std::to_string(v)); };
    f.SetMultiStepReading = [](win::DWORD v) { return Answer("MultiStep " + std::to_string(v)); };
    f.SetScanningCounter = [](win::DWORD v) { return Answer("Counter " + std::to_string(v)); };
    // Compares the whole mask, so a test can refuse 259 and still accept 256, or refuse both.
    f.SetScanningKey = [](win::DWORD v) {
      calls.push_back("Key " + std::to_string(v));
      return std::find(refusedKeys.begin(), refusedKeys.end(), v) != refusedKeys.end() ? -3 : 0;
    };
    f.SetScanningCode = [](win::DWORD v) { return Answer("Code " + std::to_string(v)); };
    f.Open = [](win::HWND w, win::DWORD c) { return Answer("Open " + std::to_string(w) + " " + std::to_string(c)); };
    f.Close = [] { return Answer("Close"); };
    // Hands out "count" as it stands, without regard to how many reads are queued. A test can
    // therefore claim 200 waiting reads and see how the caller bounds them.
    f.GetStatus = [](win::DWORD* bytes, win::BYTE* n) {
      *bytes = 0;
      *n = count;
      return Answer("GetStatus");
    };
    // Copies the bytes without a terminating zero, so the caller has to go by the length. The
    // length is one byte, which limits a queued read to 255 bytes.
    f.Gets = [](win::BYTE* data, std::int32_t* code, win::BYTE* length) {
      calls.push_back("Gets");
      *code = -1;
      *length = 0;
      // An empty queue is no failure: the call returns 0 with length 0 and code -1, which is how a
      // slot comes to be empty.
      if (reads.empty()) return 0;
      std::copy(reads.front().first.begin(), reads.front().first.end(), data);
      *length = static_cast<win::BYTE>(reads.front().first.size());
      *code = reads.front().second;
      reads.pop_front();
      return 0;
    };
    f.ClearBuff = [] { return Answer("ClearBuff"); };
    return f;
  }
  static void Reset() {
    calls.clear();
    refusedKeys.clear();
    refused.clear();
    reads.clear();
    count = 0;
  }
};

// Emptying the library takes one Gets for each of the nine slots and then ClearBuff. The same list
// is expected after a successful Setting and after a failure status in OnScan.
const Lines kClearBuf{"Gets", "Gets", "Gets", "Gets", "Gets", "Gets", "Gets", "Gets", "Gets", "ClearBuff"};

// Takes the first list by value, so the shared setUp list stays unchanged from one case to the
// next.
Lines Then(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The result is what Setting returns: 0 when the reader is ready, 1 when a step was refused.
struct SettingCase {
  const char* name;
  std::string refused;
  std::vector<win::DWORD> refusedKeys;
  std::uint32_t result;
  Lines calls;
};

TEST(LaserSetting, CallsInOrderWithTheCentreTriggerFallback) {
  // 77 is the window handle given to Setting and must come back as the second value of the
  // notification call.
  const Lines setUp{"Notification 1 77", "BuffType 0", "ScanningType 1", "MultiStep 0", "Counter 1"};
  // A refused step ends the sequence at once: later setters are not called and the buffer is not
  // cleared. Only the key has a second try. 259 is 256 + 2 + 1, the centre trigger with both side
  // ones, and the fallback 256 is the centre alone.
  const SettingCase cases[] = {
      {"all accepted", "", {}, 0, Then(Then(setUp, {"Key 259"}), kClearBuf)},
      {"three triggers refused: the centre one", "", {259}, 0, Then(Then(setUp, {"Key 259", "Key 256"}), kClearBuf)},
      {"no trigger accepted", "", {259, 256}, 1, Then(setUp, {"Key 259", "Key 256"})},
      {"the notification refused", "Notification", {}, 1, {"Notification 1 77"}},
      {"the scanning type refused", "ScanningType", {}, 1, {"Notification 1 77", "BuffType 0", "ScanningType 1"}},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLzr::Reset();
    FakeLzr::refused = c.refused;
    FakeLzr::refusedKeys = c.refusedKeys;
    CKivLZR laser(FakeLzr::Functions());
    EXPECT_EQ(laser.Setting(77), c.result);
    // Compared while the reader still exists, so nothing its destructor might call can enter the
    // list.
    EXPECT_EQ(FakeLzr::calls, c.calls);
  }
}

TEST(LaserSetting, OpenCloseAndTriggerLetters) {
  FakeLzr::Reset();
  {
    CKivLZR laser(FakeLzr::Functions());
    laser.Open(0);
    laser.Close();
    // 0x81 is 129, which has to reach the library as "Code 129" before the Open call.
    laser.Open(0x81);
    struct Letters {
      const char16_t* text;
      const char* call;
    };
    // The letters add up bits: L is 1, R is 2 and C is 256, so "LC" gives 257 and "xRxL" gives 3.
    // Unknown letters are skipped and a lower-case l does not count, which leaves 0.
    for (const Letters& l : {Letters{u"LC", "Key 257"}, Letters{u"l", "Key 0"}, Letters{u"xRxL", "Key 3"}}) {
      laser.SetTriggerKey(l.text);
      EXPECT_EQ(FakeLzr::calls.back(), l.call);
    }
  }  // still open: the destructor closes
  EXPECT_EQ(FakeLzr::calls, (Lines{"Open 0 0", "Close", "Code 129", "Open 0 0", "Key 257", "Key 0", "Key 3", "Close"}))
      << "a mask of 0 keeps the library's symbologies";
}

TEST(LaserSlots, ReadsFillTheSlotsInOrder) {
  FakeLzr::Reset();
  CKivLZR laser(FakeLzr::Functions());
  // The first read ends in a line break to show the difference between the two views: GetText
  // drops it, while RawBytes keeps all four bytes.
  FakeLzr::reads = {{"AB\r\n", 0x200}, {"4901234567894", 0x8}};
  FakeLzr::count = 2;
  ASSERT_EQ(laser.OnScan(1, 0), 2);
  EXPECT_EQ(std::u16string(laser.GetText(0)), u"AB");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(laser.RawBytes()), laser.RawLength()), "AB\r\n");
  EXPECT_EQ(std::u16string(laser.GetText(1)), u"4901234567894");
  struct Slot {
    int index;
    std::uint32_t code;
    std::u16string name;
  };
  // Slots 2 and 8 exist but were not filled, 9 and -1 lie outside the ring. All four must answer
  // with code 0 and an empty name.
  for (const Slot& s : {Slot{0, 0x200, u"C128"}, Slot{1, 0x8, u"WPC"}, Slot{2, 0, u""}, Slot{8, 0, u""}, Slot{9, 0, u""},
                        Slot{-1, 0, u""}}) {
    SCOPED_TRACE(s.index);
    EXPECT_EQ(laser.GetType(s.index), s.code);
    EXPECT_EQ(laser.GetTypeString(s.index), s.name);
  }
  EXPECT_EQ(std::u16string(laser.GetText(9)), u"");

  // A count beyond the ring's nine is taken as nine; a failure status drops what waits.
  FakeLzr::calls.clear();
  // Both queued reads are used up by now, so each of the nine Gets returns length 0, and slot 1
  // must lose the text it held before.
  FakeLzr::count = 200;
  EXPECT_EQ(laser.OnScan(1, 0), 9);
  EXPECT_EQ(std::count(FakeLzr::calls.begin(), FakeLzr::calls.end(), "Gets"), 9);
  EXPECT_EQ(std::u16string(laser.GetText(1)), u"") << "the slots were emptied";
  FakeLzr::calls.clear();
  // The first argument carries the status: 1 announces reads, while 2 here makes OnScan return 0
  // after emptying the library.
  EXPECT_EQ(laser.OnScan(2, 0), 0);
  EXPECT_EQ(FakeLzr::calls, kClearBuf);
}

class LaserTerminalReads : public testing::ScanTerminal {};

TEST_F(LaserTerminalReads, KivScanManInitLoadsTheLaserSettings) {
  MakeLaserTerminal();
  EXPECT_EQ(KivScanMan_Init(), 1);
  // The lists are compared whole, so the default symbology has to follow the loaded configuration
  // and no other laser call may be made.
  EXPECT_EQ(kiv::hwjournal::Lines("LaserLib"), (Lines{"LZRLoadConfigFile", "LZRSetDefaultSymbology"}));
}

TEST_F(LaserTerminalReads, ACode128ReadLandsAsTheFieldsText) {
  MakeLaserTerminal();
  const auto symbol = kiv::lzr::testing::FromCorpus("code128_zint_clean_0.txt", 0);
  // With an empty symbol text the comparisons further down could pass for a read that brought
  // nothing.
  ASSERT_FALSE(symbol.text.empty());
  std::filesystem::create_directories(KivFile("INI"));
  // Field 2001 takes its settings from the section SCAN_2001. MODE decides the symbology mask, and
  // SPLIT sends characters 1 to 3 of the read to field 2002.
  std::ofstream(KivFile("INI/app.ini"), std::ios::binary)
      << "[SCAN]\r\n01=2001,SCAN_2001\r\n[SCAN_2001]\r\nMODE=CODE128\r\nSPLIT=2002=1-3-char\r\n";
  CKivIni ini;
  ASSERT_EQ(ini.Open(u"\\KIV\\INI\\app.ini"), 1);
  // Declared outside the inner block so that the window outlives the scan manager that notifies
  // it.
  testing::ScanWindow window;
  {
    CKivScanMan man;
    man.ReadSpec(ini, u"SCAN");
    ASSERT_EQ(man.Setting(window.hwnd()), 0u);
    EXPECT_EQ(man.GetDeviceType(), 1u);
    ASSERT_EQ(man.Open(2001), 0u);
    kiv::lzrhw::Scene scene;
    scene.scans = kiv::lzrhw::Sweeps(symbol.widths, 6);
    scene.triggers = {{0, 0x87, true}, {5, 0x87, false}};
    kiv::lzrhw::Play(scene);
    const auto& notes = window.WaitFor(1);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], (std::pair<win::WPARAM, win::LPARAM>{1, 0}));
    // The test plays the part of the window procedure: it passes the notification's two values on
    // unchanged, and OnScan fetches the one waiting read into slot 0.
    ASSERT_EQ(man.OnScan(static_cast<win::UINT>(notes[0].first), notes[0].second), 1);
    std::u16string text;
    man.GetConvText(text, 0);
    EXPECT_EQ(text, kiv::text::Utf8ToUtf16(symbol.text));
    EXPECT_EQ(man.Laser().GetTypeString(0), u"C128");
    // The split works on the text converted above and replaces it. Its positions count from one
    // and include both ends, so 1-3 is substr(0, 3).
    man.GetSplitText(text, man.GetAt(2001)->split->at(2002));
    EXPECT_EQ(text, kiv::text::Utf8ToUtf16(symbol.text.substr(0, 3)));
    man.Close();
  }
  const Lines calls = kiv::hwjournal::Lines("LaserLib");
  // Guards the access to the first and last entries below.
  ASSERT_GE(calls.size(), 8u);
  EXPECT_EQ(calls[0], "LZRSetScanningNotification 1 " + std::to_string(window.hwnd()));
  // 512 is 0x200, the same code that GetTypeString names C128. It is searched for instead of
  // expected at a fixed place among the setup calls.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "LZRSetScanningCode 512"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "LZROpen 0 0"), calls.end());
  EXPECT_EQ(calls.back(), "LZRClose");
}

}  // namespace
}  // namespace kiv::app
