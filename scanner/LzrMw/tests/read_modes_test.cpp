// Scripted laser runs: the hardware plays scans of corpus symbols and trigger presses, the
// application opens a session through the control codes and collects what comes back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "linear_symbols.h"
#include "platform/devices/device_manager.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/messages.h"
#include "symbols.h"
#include "termsys/device.h"

namespace kiv::lzr::testing {
namespace {

using kiv::lzrhw::Scene;
using kiv::lzrhw::TriggerEvent;
using kiv::termsys::JournalEntry;

// Checks which reads the laser driver delivers, by which route, and what it tells the application.
// SceneBuilder lays scans and trigger events on one time line, and a ModeCase row pairs such a
// scene with options and the expected outcome. ReadModes::Run takes a row through a complete
// driver life: open, set options, open a session, play, wait for the scan's end, compare, close,
// unload. It compares the posted statuses, the texts in the ring and, where asked, the journal of
// system calls. Routes::ReadOnce does the same for a single read but returns what came out, so
// that key messages and key events can be compared too.
constexpr std::uint8_t kTrigger = 0x87;
const char* const kCorpus = "ean13_zint_clean_0.txt";

// Distinct EAN-13 symbols of the corpus (its streams come forward and reversed in turn).
CorpusSymbol Symbol(std::size_t n) { return FromCorpus(kCorpus, 2 * n); }

// Trigger events carry the number of scans added before them, so the order of the calls is the
// time line. Press().Sweep(0, 2).Blank(2).Press() puts the presses at scans 0 and 4, with their
// releases at 1 and 5.
class SceneBuilder {
 public:
  // Adds `times` scans of one symbol. How many are needed for a read depends on CMPCNT, not on the
  // scene.
  SceneBuilder& Sweep(std::size_t n, std::size_t times) {
    for (auto& s : kiv::lzrhw::Sweeps(Symbol(n).widths, times)) scene_.scans.push_back(std::move(s));
    return *this;
  }
  SceneBuilder& Widths(const std::vector<std::uint32_t>& widths, std::size_t times) {
    for (auto& s : kiv::lzrhw::Sweeps(widths, times)) scene_.scans.push_back(std::move(s));
    return *this;
  }
  SceneBuilder& Blank(std::size_t times) {
    scene_.scans.insert(scene_.scans.end(), times, kiv::lzrhw::Blank());
    return *this;
  }
  // A press (and its release one scan later) before the next scan.
  SceneBuilder& Press() {
    scene_.triggers.push_back({scene_.scans.size(), kTrigger, true});
    // The release lies one scan further on than anything added so far, so the scenes that close
    // with a press add blanks behind it.
    scene_.triggers.push_back({scene_.scans.size() + 1, kTrigger, false});
    return *this;
  }
  // Unlike Press, this leaves the trigger down until Release is called, or to the end of the
  // scene. The mode 1 cases need that, since letting go ends their scan.
  SceneBuilder& Hold() {
    scene_.triggers.push_back({scene_.scans.size(), kTrigger, true});
    return *this;
  }
  SceneBuilder& Release() {
    scene_.triggers.push_back({scene_.scans.size(), kTrigger, false});
    return *this;
  }
  // The period belongs to the whole scene, wherever in the chain it is set. With 10 ms, the 150
  // blanks of the mode 3 case make a gap of 1.5 s.
  SceneBuilder& Paced(std::uint32_t ms) {
    scene_.periodMs = ms;
    return *this;
  }
  // Returns a copy, because the chained calls mostly work on a temporary builder that is gone once
  // the statement ends.
  Scene Build() const { return scene_; }

 private:
  Scene scene_;
};

std::string Text(std::size_t n) { return Symbol(n).text; }

// Gives the bare texts. They match the ring only while endCode keeps its default, which adds no
// terminator.
std::vector<std::string> Texts(std::initializer_list<std::size_t> symbols) {
  std::vector<std::string> texts;
  for (std::size_t n : symbols) texts.push_back(Text(n));
  return texts;
}

// The arguments must match the journal entry exactly. Pattern 64 goes with a symbol that was read,
// 128 with a failed check.
JournalEntry Led(std::uint32_t pattern) { return {"SLD_IOControl", {0xA01, pattern, 4, 1, 3}}; }
// Sound 4 goes with a good read, sound 3 with one that is turned away.
JournalEntry Buzzer(std::uint32_t sound) { return {"SLD_IOControl", {0x1001, sound, 0, 0, 0, 0}}; }

std::vector<JournalEntry> GoodReads(std::size_t n) {
  std::vector<JournalEntry> entries;
  for (std::size_t i = 0; i < n; ++i) {
    // The journal is compared in order, and a good read sounds first and lights second. For a read
    // that is turned away the cases expect the LED first.
    entries.push_back(Buzzer(4));
    entries.push_back(Led(64));
  }
  return entries;
}

// The scene and the expected texts are functions, so the corpus is read when a row runs and not
// when the table is built.
struct ModeCase {
  const char* name;
  std::function<void(LzrOptions&)> options;
  std::function<Scene()> scene;
  // The statuses in the order they are posted. Their number is also how many messages Run waits
  // for, so an empty list leaves only the wait for the scan's end.
  std::vector<std::uint32_t> statuses;
  std::function<std::vector<std::string>()> ring;
  // An empty function skips the check, while a function that returns an empty list demands that
  // the journal stayed empty.
  std::function<std::vector<JournalEntry>()> system;  // nothing: not checked
  std::function<void()> inSession = {};               // further checks before the session closes
};

class ReadModes : public LaserDriver {
 protected:
  void Run(const ModeCase& c) {
    SCOPED_TRACE(c.name);
    // What an earlier row left behind must not count. The journal is cleared before the driver
    // opens, so calls made while opening would show up in the comparison as well.
    kiv::lzrhw::Reset();
    kiv::keyboard::Reset();
    kiv::termsys::ClearJournal();
    ASSERT_TRUE(Open());
    LzrOptions o = DefaultLzrOptions();
    // CMPCNT 1 asks for one agreeing scan after the first, so a read takes two sweeps. In the
    // first row Sweep(0, 1).Sweep(1, 2) therefore yields symbol 1 alone. The scenes below use two
    // sweeps per symbol for this reason.
    o.cmpCnt = 1;
    o.scanTime = 1;
    // Runs after the common values are set, so a row can override them.
    c.options(o);
    SetOptions(o);
    Notifications notes;
    // The session has to be open before the scene plays, as the scene starts with a trigger press
    // that the driver must act on.
    ASSERT_EQ(OpenSession(notes.window()), kOk);
    kiv::lzrhw::Play(c.scene());
    notes.WaitFor(c.statuses.size());
    AwaitScanEnds(1);
    // Drained only after the scan has ended, so a surplus message fails the row just as a missing
    // one does.
    EXPECT_EQ(notes.Drain(), c.statuses);
    EXPECT_EQ(TakeAll(), c.ring());
    if (c.system) {
      EXPECT_EQ(kiv::termsys::Journal(), c.system());
    }
    if (c.inSession) c.inSession();
    Result(static_cast<std::uint32_t>(Code::CloseSession));
    Close();
    // The next row's Open must start the driver anew. The NOTIFICATION 0 row shows why: it expects
    // code 9 to give 0 although the rows before it ended with 1.
    kiv::devices::UnloadDrivers();
  }
};

TEST_F(ReadModes, EachModeStartsEndsAndNotifiesAsItShould) {
  const ModeCase cases[] = {
      {"mode 0, CMPCNT 1: another symbol starts the count again", [](LzrOptions& o) { o.readMode = 0; },
       [] { return SceneBuilder().Press().Sweep(0, 1).Sweep(1, 2).Blank(5).Build(); }, {1},
       [] { return Texts({1}); }, [] { return GoodReads(1); }},
      {"mode 1, READCNT 3: three codes while the trigger is held",
       [](LzrOptions& o) {
         o.readMode = 1;
         // The third read ends the scan by itself, so the scene needs no release.
         o.readCnt = 3;
       },
       [] { return SceneBuilder().Hold().Sweep(0, 2).Sweep(1, 2).Sweep(2, 2).Blank(5).Build(); }, {1, 1, 1},
       [] { return Texts({0, 1, 2}); }, [] { return GoodReads(3); }},
      {"mode 1 held on one symbol: one read, then the duplicate filter until the time runs out",
       [](LzrOptions& o) {
         o.readMode = 1;
         // The second read never comes, because further sweeps of the same symbol are filtered as
         // duplicates. The scan thus ends by its time limit, which gives status 2 after the 1.
         o.readCnt = 2;
       },
       [] { return SceneBuilder().Hold().Sweep(0, 40).Build(); }, {1, 2}, [] { return Texts({0}); }, nullptr},
      {"mode 1: a release before a read ends the scan quietly", [](LzrOptions& o) { o.readMode = 1; },
       [] { return SceneBuilder().Hold().Blank(3).Release().Sweep(0, 4).Build(); }, {},
       [] { return std::vector<std::string>{}; }, [] { return std::vector<JournalEntry>{}; }},
      {"mode 3: no time limit, a second press stops", [](LzrOptions& o) { o.readMode = 3; },
       [] { return SceneBuilder().Paced(10).Press().Sweep(0, 2).Blank(150).Sweep(1, 2).Blank(3).Press().Blank(20).Build(); },
       {1, 1}, [] { return Texts({0, 1}); }, nullptr},
      {"mode 5: reads are told once, when a press stops the scan", [](LzrOptions& o) { o.readMode = 5; },
       [] { return SceneBuilder().Press().Sweep(0, 301).Sweep(1, 301).Blank(2).Press().Blank(20).Build(); }, {1},
       [] { return Texts({0, 1}); }, nullptr},
      {"mode 5: a last cycle that ran out of time tells 2 although a read was stored",
       [](LzrOptions& o) { o.readMode = 5; }, [] { return SceneBuilder().Press().Sweep(0, 301).Build(); }, {2},
       [] { return Texts({0}); }, nullptr},
      {"mode 4: without a second press the scan ends with 2", [](LzrOptions& o) { o.readMode = 4; },
       [] { return SceneBuilder().Press().Sweep(0, 4).Build(); }, {2}, [] { return std::vector<std::string>{}; },
       nullptr},
      {"MULTISTEP 1, READCNT 3: a set of three, a repeat ignored, a fourth signalled and dropped",
       [](LzrOptions& o) {
         o.readMode = 3;
         o.readCnt = 3;
         o.multiStep = 1;
       },
       [] {
         // Symbols 0, 1 and 2 complete the set in six scans. The repeated 0 leaves no trace at
         // all; symbol 3 gets light and sound but neither a status nor a place in the ring. The
         // closing press comes at scan 12.
         return SceneBuilder().Press().Sweep(0, 2).Sweep(1, 2).Sweep(2, 2).Sweep(0, 2).Sweep(3, 2).Blank(2).Press()
             .Blank(20).Build();
       },
       {1, 1, 1}, [] { return Texts({0, 1, 2}); },
       [] {
         auto entries = GoodReads(3);
         entries.push_back(Led(64));
         entries.push_back(Buzzer(3));
         return entries;
       }},
      {"a full ring: the tenth read signals, tells 3 and ends the scan", [](LzrOptions& o) { o.readMode = 3; },
       [] {
         SceneBuilder b;
         b.Press();
         // Ten different symbols keep the duplicate filter out of play. Nine reads fill the ring
         // and the tenth finds no room.
         for (std::size_t n = 0; n < 10; ++n) b.Sweep(n, 2);
         return b.Blank(5).Build();
       },
       {1, 1, 1, 1, 1, 1, 1, 1, 1, 3}, [] { return Texts({0, 1, 2, 3, 4, 5, 6, 7, 8}); },
       [] {
         auto entries = GoodReads(9);
         entries.push_back(Led(64));
         entries.push_back(Buzzer(3));
         return entries;
       }},
      {"check failures light the no-read LED on the 1st and the 21st",
       [](LzrOptions& o) {
         o.readMode = 3;
         o.ledCtrl = 1;
       },
       [] {
         const auto wrongCheck = Scan(Ean13Modules("4901234567895"));  // the check digit is 4
         // Each of the 25 sweeps fails its check, yet only two LED entries are expected: failures
         // 2 to 20 and 22 to 25 leave none. No status is posted for them either.
         return SceneBuilder().Press().Widths(wrongCheck, 25).Press().Blank(20).Build();
       },
       {}, [] { return std::vector<std::string>{}; }, [] { return std::vector<JournalEntry>{Led(128), Led(128)}; }},
  };
  for (const ModeCase& c : cases) Run(c);
}

// NOTIFICATION chooses the message (bit 0) and the event with the status code 9 reads (bit 1).
TEST_F(ReadModes, NotificationFlagsChooseTheMessageAndTheEvent) {
  // Makes an inSession check that asks for code 9 and compares the first word of the 8-byte reply.
  // It captures `expected` by value because it runs long after this call has returned.
  const auto lastStatus = [this](std::uint32_t expected) {
    return [this, expected] {
      EXPECT_EQ(WordAt(Request(static_cast<std::uint32_t>(Code::LastStatus), {}, 8), 0), expected) << "code 9";
    };
  };
  const ModeCase cases[] = {
      {"NOTIFICATION 2: the event only, its status kept for code 9",
       [](LzrOptions& o) {
         o.readMode = 0;
         // With bit 0 clear no message arrives, so the expected list is empty and the status can
         // be seen only through code 9.
         o.notification = 2;
       },
       [] { return SceneBuilder().Press().Sweep(0, 2).Blank(5).Build(); }, {}, [] { return Texts({0}); }, nullptr,
       lastStatus(1)},
      {"NOTIFICATION 3: both", [](LzrOptions& o) { o.readMode = 0; o.notification = 3; },
       [] { return SceneBuilder().Press().Sweep(0, 2).Blank(5).Build(); }, {1}, [] { return Texts({0}); }, nullptr,
       lastStatus(1)},
      {"NOTIFICATION 0: no message, no event, code 9 as it was",
       [](LzrOptions& o) {
         o.readMode = 0;
         o.notification = 0;
       },
       [] { return SceneBuilder().Press().Sweep(0, 2).Blank(5).Build(); }, {}, [] { return Texts({0}); }, nullptr,
       lastStatus(0)},
  };
  for (const ModeCase& c : cases) Run(c);
}

// Code 128 values for the long symbols below.
constexpr int kStartB = 104;
// Starts the symbol directly in set C, where one value stands for two digits.
constexpr int kStartC = 105;
constexpr int kFnc2 = 97;   // in set B: the symbol is one part of a longer message
constexpr int kToSetB = 100;
// Has this meaning only outside set C. Within set C the value 99 is the digit pair 99.
constexpr int kToSetC = 99;

// `count` digits "0123456789012..." as Code 128 values after the start: pairs in set C, an odd
// last digit in set B.
std::vector<int> DigitValues(std::size_t count) {
  std::vector<int> values;
  // Value and digit pair are the same number in set C. For a count of 4 the values are 1 (digits
  // 01) and 23.
  for (std::size_t i = 0; i + 1 < count; i += 2) values.push_back(static_cast<int>(i % 10 * 10 + (i + 1) % 10));
  if (count % 2 == 1) {
    values.push_back(kToSetB);
    // Set B numbers its characters from the space, which puts the digit 0 at 16. For 99 digits the
    // last one is 8, so its value is 24.
    values.push_back(16 + static_cast<int>((count - 1) % 10));  // the digit's value in set B
  }
  return values;
}

// Starts again at 0 on each call, as DigitValues does. The text of a message in parts is therefore
// Digits(60) + Digits(28) + Digits(10), which differs from Digits(98).
std::string Digits(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += static_cast<char>('0' + i % 10);
  return text;
}

// A Code 128 symbol of `count` digits; a part of a message (FNC2) when asked.
std::vector<std::uint32_t> Code128Digits(std::size_t count, bool part = false) {
  // A part has to begin in set B, since in set C the value 97 would be the digit pair 97. It
  // changes to set C afterwards so that the digits still go in pairs.
  std::vector<int> values = part ? std::vector<int>{kStartB, kFnc2, kToSetC} : std::vector<int>{kStartC};
  for (int v : DigitValues(count)) values.push_back(v);
  return LinearScan(Code128Modules(values));
}

// A read that does not fit a record (100 bytes) with its terminator is dropped and reported with
// status 4, never stored cut; the read after it goes out whole. Code 4 takes a Code 128 MAX above
// the validated 98 unchecked, which lets the decoder hand over up to 100 bytes.
TEST_F(ReadModes, AReadThatDoesNotFitARecordIsDroppedWithStatusFour) {
  // The end codes used here are 0 for CR, 2 for CR LF and 4 for no terminator.
  const auto longCode128 = [](std::uint8_t endCode, std::uint8_t outFormat = 0) {
    return [endCode, outFormat](LzrOptions& o) {
      // The scan must run on after a dropped read, so that the next symbol can show that it
      // arrives whole.
      o.readMode = 3;
      o.endCode = endCode;
      o.Code(Symbology::Code128).max = 100;
      o.Code(Symbology::Code128).outFormat = outFormat;
    };
  };
  // Expects exactly one entry in the ring, so a dropped read that was stored after all, cut or
  // whole, fails the row.
  const auto then = [](std::string text, const char* terminator) {
    return [text, terminator] { return std::vector<std::string>{text + terminator}; };
  };
  const ModeCase cases[] = {
      {"99 digits and CR make 100 bytes: kept whole", longCode128(0),
       [] { return SceneBuilder().Press().Widths(Code128Digits(99), 2).Blank(2).Press().Blank(20).Build(); }, {1},
       then(Digits(99), "\r"), [] { return GoodReads(1); }},
      {"99 digits and CR LF make 101 bytes: dropped with 4, the next read whole", longCode128(2),
       [] {
         // 99 digits and 2 bytes of terminator exceed the record's 100 bytes by one. Only symbol 0
         // is stored, and the single GoodReads entry shows that the dropped read gave no good-read
         // signal.
         return SceneBuilder().Press().Widths(Code128Digits(99), 2).Sweep(0, 2).Blank(2).Press().Blank(20).Build();
       },
       {4, 1}, then(Text(0), "\r\n"), [] { return GoodReads(1); }},
      {"100 digits and CR: dropped with 4", longCode128(0),
       [] {
         return SceneBuilder().Press().Widths(Code128Digits(100), 2).Sweep(0, 2).Blank(2).Press().Blank(20).Build();
       },
       {4, 1}, then(Text(0), "\r"), [] { return GoodReads(1); }},
      {"a message of parts longer than 98 (60 + 30 + 10): dropped with 4 at its last part", longCode128(4, 0x40),
       [] {
         // The first two symbols carry FNC2 and are told with 1 as they come. The third lacks it
         // and completes the message, which is then 100 characters long and is dropped with 4.
         return SceneBuilder().Press().Widths(Code128Digits(60, true), 2).Widths(Code128Digits(30, true), 2)
             .Widths(Code128Digits(10), 2).Sweep(0, 2).Blank(2).Press().Blank(20).Build();
       },
       // Each part counts as a read (feedback and 1); the message is dropped as a whole.
       {1, 1, 4, 1}, then(Text(0), ""), [] { return GoodReads(3); }},
      {"a message of parts that fits (60 + 28 + 10) goes out as one read", longCode128(4, 0x40),
       [] {
         // 60 + 28 + 10 makes 98, the longest message that fits. Three statuses are told, but the
         // ring holds one entry.
         return SceneBuilder().Press().Widths(Code128Digits(60, true), 2).Widths(Code128Digits(28, true), 2)
             .Widths(Code128Digits(10), 2).Blank(2).Press().Blank(20).Build();
       },
       {1, 1, 1}, then(Digits(60) + Digits(28) + Digits(10), ""), [] { return GoodReads(3); }},
  };
  for (const ModeCase& c : cases) Run(c);
}

// One mode-0 read of symbol 0 with the options changed as given.
struct RouteRun {
  std::vector<std::string> ring;
  std::vector<std::pair<win::UINT, win::WPARAM>> keyMessages;
  std::vector<kiv::keyboard::Event> keyEvents;
};

class Routes : public ReadModes {
 protected:
  // Plays two sweeps, enough for one read with CMPCNT 1. `change` is applied last and can override
  // the mode and count set here.
  RouteRun ReadOnce(const std::function<void(LzrOptions&)>& change) {
    RouteRun run;
    kiv::lzrhw::Reset();
    kiv::keyboard::Reset();
    EXPECT_TRUE(Open());
    LzrOptions o = DefaultLzrOptions();
    o.readMode = 0;
    o.cmpCnt = 1;
    change(o);
    SetOptions(o);
    Notifications notes;
    EXPECT_EQ(OpenSession(notes.window()), kOk);
    kiv::lzrhw::Play(SceneBuilder().Press().Sweep(0, 2).Blank(5).Build());
    notes.WaitFor(1);
    AwaitScanEnds(1);
    notes.Drain();
    run.ring = TakeAll();
    run.keyMessages = notes.keys();
    // Holds only what the driver typed: the scene's own trigger press does not appear, as the ring
    // case expects this list to be empty.
    run.keyEvents = kiv::keyboard::Journal();
    Close();
    kiv::devices::UnloadDrivers();
    return run;
  }
};

std::vector<kiv::keyboard::Event> TypedText(const std::string& text) {
  std::vector<kiv::keyboard::Event> events;
  for (char c : text) {
    events.push_back({0x5B, 0, win::KEYEVENTF_KEYUP});
    // The character code serves as the key code, which is the same number for digits, CR and LF.
    // Each character makes three events, beginning with a release of key 0x5B.
    events.push_back({static_cast<win::BYTE>(c), 0, win::KEYEVENTF_SILENT});
    events.push_back({static_cast<win::BYTE>(c), 0, win::KEYEVENTF_KEYUP});
  }
  return events;
}

TEST_F(Routes, ReadsAreFormattedAndGoOutByTheirRoute) {
  const std::string text = Text(0);
  // The expectations below build on the 13 digits; the ring case wants a 0 in front of them and a
  // CR behind.
  ASSERT_EQ(text.size(), 13u);

  const RouteRun ring = ReadOnce([](LzrOptions& o) {
    o.Code(Symbology::Wpc).outFormat = 8;
    o.endCode = 0;
  });
  EXPECT_EQ(ring.ring, std::vector<std::string>{"0" + text + "\r"});
  EXPECT_TRUE(ring.keyEvents.empty());

  const RouteRun messages = ReadOnce([](LzrOptions& o) {
    o.outBuff = 2;
    o.endCode = 3;
  });
  std::vector<std::pair<win::UINT, win::WPARAM>> posted;
  // Each character, the tab of end code 3 included, arrives as three messages in this order: 14
  // characters make 42 messages.
  for (char c : text + "\t")
    for (win::UINT m : {win::WM_KEYDOWN, win::WM_KEYUP, win::WM_CHAR}) posted.emplace_back(m, static_cast<win::WPARAM>(c));
  EXPECT_EQ(messages.keyMessages, posted);
  EXPECT_TRUE(messages.ring.empty());

  const RouteRun typed = ReadOnce([](LzrOptions& o) { o.outBuff = 4; });
  EXPECT_EQ(typed.keyEvents, TypedText(text));

  const RouteRun pasted = ReadOnce([](LzrOptions& o) {
    o.outBuff = 3;
    o.endCode = 2;
  });
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  // The clipboard holds two bytes per character, low byte first, and a two-byte null: 28 bytes for
  // 13 digits. CR LF is not among them.
  EXPECT_EQ(kiv::clipboard::Read(win::CF_UNICODETEXT), wide + std::string(2, '\0'));
  std::vector<kiv::keyboard::Event> paste{{0x11, 0, win::KEYEVENTF_SILENT}, {'V', 0, win::KEYEVENTF_SILENT},
                                          {'V', 0, win::KEYEVENTF_KEYUP}, {0x11, 0, win::KEYEVENTF_KEYUP}};
  // The terminator is typed as keys once the paste combination has been released, so it lands
  // behind the pasted text.
  for (const auto& e : TypedText("\r\n")) paste.push_back(e);
  EXPECT_EQ(pasted.keyEvents, paste);
}

}  // namespace
}  // namespace kiv::lzr::testing
